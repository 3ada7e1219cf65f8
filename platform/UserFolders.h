#pragma once

#include <juce_core/juce_core.h>

namespace vesperon::platform
{

// The user's music folder: XDG_MUSIC_DIR from ~/.config/user-dirs.dirs when it
// names an existing folder, else ~/Music (which may not exist yet).
juce::File getUserMusicFolder();

// The user's application-data folder: XDG_CONFIG_HOME as the user-dirs file gives
// it when it names an existing folder, else ~/.config.
juce::File getUserApplicationDataFolder();

// Tests redirect both folders into a temporary place; an empty File for either
// argument restores the real folder for it.
void setUserFolderOverrides (const juce::File& musicFolder, const juce::File& applicationDataFolder);

} // namespace vesperon::platform
