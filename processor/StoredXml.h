#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vesperon
{

// Whether bytes are well-formed UTF-8 up to their end or a zero byte. The framework's
// strings assume it: iterating a malformed sequence can run past the end of the text.
bool isValidUtf8 (const void* data, size_t numBytes);

// The document element of stored XML bytes (a preset file); null when the bytes are
// not UTF-8 or not well-formed XML.
std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::MemoryBlock& bytes);

// juce::ValueTree::fromXml for XML that comes from outside (projects, preset files).
// The framework turns any attribute named "base64:..." into binary data and first
// allocates whatever byte count its text declares; none of our trees holds binary
// properties, so such attributes are dropped before the conversion.
juce::ValueTree treeFromStoredXml (juce::XmlElement& xml);

} // namespace vesperon
