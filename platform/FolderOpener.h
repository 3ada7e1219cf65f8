#pragma once

#include <juce_core/juce_core.h>

namespace vesperon::platform
{

enum class FolderOpenResult
{
    started,        // the desktop's opener is running with the folder
    notAFolder,     // the path is empty or names no folder (a file included)
    noOpener,       // no xdg-open on PATH
    failedToStart
};

// Shows a folder in the desktop's file browser: runs the first executable
// "xdg-open" on PATH with the folder's full path as its one argument, straight
// through exec, never through a shell, so no character of the path can become a
// command. Message thread.
FolderOpenResult openFolderInFileBrowser (const juce::File& folder);

// The first executable file called `name` in the folders of a PATH-style list; an
// empty list or entry means none (no current folder is searched).
juce::File findExecutableOnPath (const juce::String& name, const juce::String& searchPath);

} // namespace vesperon::platform
