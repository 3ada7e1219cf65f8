#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vesperon
{

// Opens an audio file for the framework's readers, or refuses it (null), after walking
// a WAV or AIFF file's chunks the way those readers walk them.
//
// The metadata chunks the readers would parse are hidden from them: a phrase needs
// none of it, and their parsers are where a damaged file hangs or crashes them. XML
// (iXML, axml) whose entities or nesting recurse without end, or that loops for ever;
// a list of labels walked past the end of the file for ever; text read to the end of
// the file once per label. The readers see a hidden chunk as one they do not know, and
// step over it. No file carries more than a few such chunks, and one with thousands
// is refused, which keeps the list of them small.
//
// Refused outright: a metadata chunk the readers would copy into memory (bext, smpl,
// inst, cue; AIFF's INST) that claims more bytes than the file has left, and an AIFF
// marker or comment chunk counting more entries than it can hold. Audio data that
// claims more than the file holds is a truncated recording, not a threat, and passes.
//
// Any other file is opened as it is. Every file is read through a buffer: the readers
// take each chunk header in small reads, a system call each without one, and a valid
// file can hold a million chunks.
//
// A length in a header is a claim as well, and past the file's end the readers make
// up silence for every frame claimed: a 100 kB file claiming 4 GB held the message
// thread for seconds, and gave a take of silence the file does not hold. The bytes of
// sound a WAV or AIFF file really holds come with its stream.
struct PhraseFileStream
{
    std::unique_ptr<juce::InputStream> stream;   // null when the file is refused

    // Of a WAV or AIFF file, the bytes from where its sound begins to the file's end
    // (0 when it has none); -1 for any other file.
    juce::int64 soundBytes = -1;
};

PhraseFileStream openPhraseFileStream (const juce::File& file);

} // namespace vesperon
