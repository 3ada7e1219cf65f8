#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vesperon
{

// Whether stored XML bytes are safe to hand to the framework's XML reader: well-formed
// UTF-8 (its strings assume it, and iterating a malformed sequence runs past the end of
// the text) in the plain XML our writers produce. Refused: a DOCTYPE or any entity
// other than the predefined ones and character references (the reader expands them
// recursively, without end for one that names itself), elements nested more than 16
// deep (the reader recurses per level), and processing instructions after the leading
// declaration (one followed by text inside an element sends the reader round in
// circles for ever). The bytes end at their size or at a zero byte.
bool isReadableStoredXml (const void* data, size_t numBytes);

// The document element of stored XML bytes (a preset file); null when the bytes are
// not UTF-8 or not well-formed XML.
std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::MemoryBlock& bytes);

// The XML files we keep on disk (user presets, the editor's settings) hold a few KB;
// anything larger is not one of ours and is refused without being read.
constexpr size_t maxStoredFileBytes = 1 << 20;

// The document element of a stored XML file, read as parseStoredXml reads bytes; null
// unless the path names a regular file (through links) of at most maxStoredFileBytes.
// Nothing else is opened in a way that could block, nor read beyond that bound.
std::unique_ptr<juce::XmlElement> readStoredXmlFile (const juce::File& file);

// Writes a stored XML file through a temporary file beside it, which replaces the file
// only once every byte is written: the framework's own file writer takes a short write
// (a disk that fills up part way) for a whole one and would put the cut-off file in
// place of the old one. False, with the old file as it was, when anything fails.
// temporaryFileOptions are juce::TemporaryFile's.
bool writeStoredXmlFile (const juce::File& file, const juce::XmlElement& xml, int temporaryFileOptions = 0);

// juce::ValueTree::fromXml for XML that comes from outside (projects, preset files).
// The framework turns any attribute named "base64:..." into binary data and first
// allocates whatever byte count its text declares; none of our trees holds binary
// properties, so such attributes are dropped before the conversion.
juce::ValueTree treeFromStoredXml (juce::XmlElement& xml);

} // namespace vesperon
