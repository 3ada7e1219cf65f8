#pragma once

#include "ParameterState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vesperon
{

// The current preset (name, index in the combined list, altered flag), the user's
// preset names, and every way presets become parameter changes. Message thread only.
//
// Combined list: 0 .. 13 are the factory presets, 14 + k is userPresetNames[k].
//
// A host may call program and state functions on a thread of its own while the editor
// works on the message thread, so every operation holds the lock the processor passes
// in (its message-state lock); without one the manager uses a lock of its own.
//
// Its parameter changes count as the user's edits (they join the current undo
// transaction), unless the caller opened a host scope first, as a host's program change does.
class PresetManager
{
public:
    explicit PresetManager (ParameterState& parameters,
                            juce::CriticalSection* sharedLock = nullptr);

    void setCurrentPreset (int index, const juce::String& name);
    void restoreCurrentPreset (int index, const juce::String& name, bool modified);

    // Snaps a plain value into the row's range and sets it, notifying the host.
    // A value that is not finite sets the row's default instead.
    void setParameterValue (int row, float plainValue);
    void resetParameter (int row);

    // Applies a stored parameter-state tree: rows 1 .. 35 and "effectOrder".
    // Leaves the current-preset fields alone.
    void applyPresetTree (const juce::ValueTree& state);

    void loadFactoryPreset (int index);

    bool loadUserPreset (const juce::String& name);
    bool saveUserPreset (const juce::String& name);
    bool deleteUserPreset (const juce::String& name);
    void rescanUserPresets();

    // Whether a name is one the user list holds (exactly, case included); only such
    // a preset may be deleted.
    bool isUserPreset (const juce::String& name) const;

    void loadPrevious();
    void loadNext();

    void randomise();

    int getCombinedListSize() const;

    std::function<void()> onPresetChanged;

    // The processor's, called with onPresetChanged: the preset shown is part of the
    // session (the compare slots keep it), so the host is told its state changed.
    std::function<void()> onPresetChangedForSession;

    ParameterState* parameters;
    juce::StringArray userPresetNames;
    juce::String currentName;
    int currentIndex = 0;
    bool modified = false;

private:
    juce::CriticalSection ownLock;
    juce::CriticalSection& stateLock;

    void step (int direction);

    // The two halves of loadUserPreset: apply the file (false when it does not load,
    // nothing changed), then make the name the current preset.
    bool applyUserPresetFile (const juce::String& name);
    void makeUserPresetCurrent (const juce::String& name);
    void presetChanged();
    int combinedIndexOfUserPreset (const juce::String& name) const;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

} // namespace vesperon
