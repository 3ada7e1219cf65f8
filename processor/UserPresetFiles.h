#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vesperon
{

// Where user presets live; created (with its parents) on every call when missing.
juce::File getPresetsFolder();

// A name the preset files may use: not empty, not "." or "..", no path separator,
// no control character, and short enough that the file and the temporary file it is written
// through both fit a file name of 255 bytes. Names reach us from projects and slots
// as well as from the save dialog, so the check lives here and the dialog asks it.
bool isUsablePresetName (const juce::String& name);

// The longest usable name, in UTF-8 bytes: 255 less ".reverb" and the "_temp"
// and eight hex digits of the temporary file.
constexpr int maxPresetNameBytes = 255 - 7 - 13;

// The file of a preset name directly inside the folder, or juce::File() when the
// name is not usable or would not land in that folder.
juce::File presetFileFor (const juce::File& folder, const juce::String& name);

// Names of the preset files in the folder (not recursive), in natural order ignoring
// case; names that differ only in case keep a fixed order among themselves.
juce::StringArray scanPresetNames (const juce::File& folder);

// The document element of a preset file as a tree; an invalid tree when the file is
// missing, is not a regular file, holds more than maxStoredFileBytes (ours hold a few
// KB) or is not XML the stored-XML screen passes.
juce::ValueTree readPresetFile (const juce::File& file);

// Writes the tree in the framework's default XML text format through a temporary
// file beside the target, which takes the target's place only once all of it is written.
bool writePresetFile (const juce::File& file, const juce::ValueTree& state);

} // namespace vesperon
