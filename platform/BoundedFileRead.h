#pragma once

#include <juce_core/juce_core.h>

namespace vesperon::platform
{

// The whole content of a regular file that holds at most maxBytes, read without ever
// blocking on what the path names and without reading more than maxBytes + 1 bytes.
// The path is opened without waiting (a FIFO would wait for a writer for ever, some
// devices for a carrier) and the opened file itself is asked what it is, so a link or
// a name swapped after a look at the path changes nothing: a FIFO, a device (a link to
// /dev/zero reads without end), a folder or a file larger than maxBytes gives false,
// as does any read error. Symbolic links to regular files are followed.
bool readBoundedRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content);

} // namespace vesperon::platform
