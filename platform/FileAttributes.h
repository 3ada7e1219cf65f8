#pragma once

#include <juce_core/juce_core.h>

namespace vesperon::platform
{

// What the file system says about one path, asked once (symbolic links followed).
struct FileAttributes
{
    bool exists = false;
    bool isFolder = false;
    bool isRegularFile = false;   // not a folder, FIFO, socket or device
};

FileAttributes getFileAttributes (const juce::File& file);

// An existing regular file: safe to open and read without blocking.
bool isExistingRegularFile (const juce::File& file);

} // namespace vesperon::platform
