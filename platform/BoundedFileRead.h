#pragma once

#include <juce_core/juce_core.h>

namespace vesperon::platform
{

// The whole content of a regular file that holds at most maxBytes, read without reading
// more than maxBytes + 1 bytes. The file is opened as RegularFileInputStream opens one,
// never blocking on what the path names: anything but a regular file gives false, as
// does a file larger than maxBytes and any read error.
bool readBoundedRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content);

} // namespace vesperon::platform
