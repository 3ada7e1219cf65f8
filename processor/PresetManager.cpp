/*
 * Tracks the current preset and turns factory presets, user preset files and random rolls into
 * parameter changes. Factory loads reset every preset row and then set the preset's own settings.
 * User loads read a tree from the presets folder and apply it row by row. Each operation takes
 * stateLock, and juce::CriticalSection is re-entrant, so nested calls such as loadUserPreset into
 * applyUserPresetFile and makeUserPresetCurrent lock again on the same thread. Every change to the
 * current preset ends in presetChanged.
 */
#include "PresetManager.h"

#include "FactoryPresets.h"
#include "ParameterSpec.h"
#include "Randomiser.h"
#include "UserPresetFiles.h"

#include <ModuleOrder.h>

#include <cmath>

namespace vesperon
{

namespace
{
    // Row 0 ("captureOn") belongs to the user's capture, never to a preset.
    constexpr int firstPresetRow = row::lengthMode;
    // The last row of the spec table, so the preset range runs from lengthMode to the end of the
    // table.
    constexpr int lastPresetRow = numParameterSpecs - 1;

    const juce::Identifier effectOrderProperty ("effectOrder");

    // Returns null when the state holds no parameter with the row's id; callers then skip that
    // row.
    juce::RangedAudioParameter* parameterOfRow (ParameterState& state, int row)
    {
        return state.getParameter (getParameterSpec (row).id);
    }
} // namespace

PresetManager::PresetManager (ParameterState& state, juce::CriticalSection* sharedLock)
    : parameters (&state),
      stateLock (sharedLock != nullptr ? *sharedLock : ownLock)
{
    // Scanned first so the combined list includes the user presets. Only the name and index are
    // set here; no parameter is touched.
    rescanUserPresets();
    currentName = "Init";
    currentIndex = 0;
    modified = false;
}

void PresetManager::presetChanged()
{
    // The session callback runs before the editor's. Either may be empty, and an empty one is
    // skipped.
    if (onPresetChangedForSession)
        onPresetChangedForSession();

    if (onPresetChanged)
        onPresetChanged();
}

void PresetManager::setCurrentPreset (int index, const juce::String& name)
{
    restoreCurrentPreset (index, name, false);
}

void PresetManager::restoreCurrentPreset (int index, const juce::String& name, bool isModified)
{
    const juce::ScopedLock lock (stateLock);

    // Slots from a project may carry any index; keep it inside the combined list.
    currentIndex = juce::jlimit (0, getCombinedListSize() - 1, index);
    // The name is kept as given even when the index was clamped: index 40 in a list of 20 becomes
    // 19 with the name unchanged.
    currentName = name;
    modified = isModified;
    presetChanged();
}

int PresetManager::getCombinedListSize() const
{
    const juce::ScopedLock lock (stateLock);

    // User entries follow the factory ones, so user name k sits at getNumFactoryPresets() + k.
    return getNumFactoryPresets() + userPresetNames.size();
}

void PresetManager::setParameterValue (int row, float plainValue)
{
    const juce::ScopedLock lock (stateLock);
    // Held until the method returns, so the change counts as the user's edit unless the caller
    // opened a host scope.
    const ParameterState::EditScope edit (*parameters, ParameterState::EditScope::Origin::user);

    if (auto* parameter = parameterOfRow (*parameters, row))
    {
        // convertTo0to1 takes a plain value. getDefaultValue is already normalised, which is why
        // the fallback skips the conversion.
        if (std::isfinite (plainValue))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        else
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }
}

void PresetManager::resetParameter (int row)
{
    const juce::ScopedLock lock (stateLock);
    const ParameterState::EditScope edit (*parameters, ParameterState::EditScope::Origin::user);

    if (auto* parameter = parameterOfRow (*parameters, row))
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

void PresetManager::applyPresetTree (const juce::ValueTree& state)
{
    const juce::ScopedLock lock (stateLock);

    // An invalid tree changes nothing at all, not even a reset.
    if (! state.isValid())
        return;

    for (int row = firstPresetRow; row <= lastPresetRow; ++row)
    {
        // Rows are matched by their "id" property. A row the tree lacks is reset, so no value from
        // the previous preset survives.
        const auto child = state.getChildWithProperty ("id", juce::String (getParameterSpec (row).id));

        if (child.isValid())
            setParameterValue (row, (float) (double) child.getProperty ("value"));
        else
            resetParameter (row);
    }

    // The order is stored in formatModuleOrder's form rather than copied as read.
    const auto order = parseModuleOrder (state.getProperty (effectOrderProperty).toString());
    parameters->state.setProperty (effectOrderProperty, formatModuleOrder (order), nullptr);
}

void PresetManager::loadFactoryPreset (int index)
{
    const juce::ScopedLock lock (stateLock);

    const auto& presets = getFactoryPresets();

    // An out-of-range index returns without touching parameters or the current preset.
    if (! juce::isPositiveAndBelow (index, (int) presets.size()))
        return;

    // Every preset row is reset first, so rows the preset does not list end at their defaults.
    for (int row = firstPresetRow; row <= lastPresetRow; ++row)
        resetParameter (row);

    const auto& preset = presets[(size_t) index];

    for (const auto& setting : preset.settings)
        setParameterValue (setting.parameterIndex, setting.value);

    // A factory preset always restores the default module order. setCurrentPreset then marks it
    // unmodified.
    parameters->state.setProperty (effectOrderProperty, formatModuleOrder (defaultModuleOrder()), nullptr);
    setCurrentPreset (index, preset.name);
}

void PresetManager::rescanUserPresets()
{
    const juce::ScopedLock lock (stateLock);

    // Replaces the list whole, so the combined index of a user preset can shift after any rescan.
    userPresetNames = scanPresetNames (getPresetsFolder());
}

bool PresetManager::isUserPreset (const juce::String& name) const
{
    const juce::ScopedLock lock (stateLock);

    // Case-sensitive: with ignoreCase false, "Pad" does not match "pad".
    return userPresetNames.contains (name, false);
}

int PresetManager::combinedIndexOfUserPreset (const juce::String& name) const
{
    // Takes no lock of its own; every caller already holds stateLock. With 14 factory presets, the
    // user name at position 2 gives 16.
    const auto position = userPresetNames.indexOf (name, false);
    return position < 0 ? -1 : getNumFactoryPresets() + position;
}

bool PresetManager::applyUserPresetFile (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);

    // The tree is invalid when the file is missing or unreadable. It returns false with nothing
    // changed.
    const auto state = readPresetFile (presetFileFor (getPresetsFolder(), name));

    if (! state.isValid())
        return false;

    applyPresetTree (state);
    return true;
}

void PresetManager::makeUserPresetCurrent (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);

    // A file that another program put there since the last scan is not listed yet.
    auto index = combinedIndexOfUserPreset (name);

    if (index < 0)
    {
        rescanUserPresets();
        // A name still unlisted after the rescan falls back to index 0, but it is still shown as
        // the current name.
        index = juce::jmax (0, combinedIndexOfUserPreset (name));
    }

    setCurrentPreset (index, name);
}

bool PresetManager::loadUserPreset (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);

    if (! applyUserPresetFile (name))
        return false;

    makeUserPresetCurrent (name);
    return true;
}

bool PresetManager::saveUserPreset (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);

    const auto file = presetFileFor (getPresetsFolder(), name);

    // An empty File from presetFileFor means the name gives no usable path, so nothing is written.
    if (file == juce::File())
        return false;

    if (! writePresetFile (file, parameters->copyState()))
        return false;

    // Rescanned so the new file has a place in the list before its index is looked up.
    rescanUserPresets();
    setCurrentPreset (juce::jmax (0, combinedIndexOfUserPreset (name)), name);
    return true;
}

bool PresetManager::deleteUserPreset (const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);

    // A name outside the scanned list is refused before any file is touched.
    if (! isUserPreset (name))
        return false;

    const auto file = presetFileFor (getPresetsFolder(), name);

    // Returns false when the file is already gone or cannot be deleted; the list is then left
    // unrescanned.
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;

    rescanUserPresets();
    return true;
}

void PresetManager::loadPrevious()
{
    step (-1);
}

void PresetManager::loadNext()
{
    step (1);
}

void PresetManager::step (int direction)
{
    const juce::ScopedLock lock (stateLock);

    const auto numFactory = getNumFactoryPresets();
    const auto total = getCombinedListSize();

    if (total <= 0)
        return;

    // Adding total keeps the operand non-negative before %. With total 20, currentIndex 0 and
    // direction -1, (0 + 20 - 1) % 20 = 19, the last entry.
    auto target = (juce::jlimit (0, total - 1, currentIndex) + total + direction) % total;
    bool passedOver = false;

    // Entries that do not load (gone, or no longer readable) are passed over on the list
    // as it stands, and the folder is scanned once afterwards so the gone ones leave it.
    // A scan per entry would cost a whole folder listing for each: with thousands of
    // unreadable files one press held the host for over a minute. Within one pass of
    // the list the walk reaches a factory entry, which always loads.
    for (auto attempts = total; attempts > 0; --attempts, target = (target + total + direction) % total)
    {
        if (target < numFactory)
        {
            if (passedOver)
                rescanUserPresets();

            loadFactoryPreset (target);
            return;
        }

        // The list is not rescanned inside the loop, so target - numFactory stays a valid user
        // index.
        const auto name = userPresetNames[target - numFactory];

        if (applyUserPresetFile (name))
        {
            if (passedOver)
                rescanUserPresets();

            makeUserPresetCurrent (name);
            return;
        }

        passedOver = true;
    }

    // Reached only when every entry failed to load, which needs a list with no factory entry.
    if (passedOver)
        rescanUserPresets();
}

void PresetManager::randomise()
{
    const juce::ScopedLock lock (stateLock);

    // Only the rows drawRandomSettings lists are set; other rows keep their values. The index is
    // left as it was, and the preset is shown as "Random", modified.
    for (const auto& setting : drawRandomSettings (rollGenerator()))
        setParameterValue (setting.parameterIndex, setting.value);

    currentName = "Random";
    modified = true;
    presetChanged();
}

} // namespace vesperon
