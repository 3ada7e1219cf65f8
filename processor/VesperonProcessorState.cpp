// Saved state, programs, compare slots and the preset manager hook-up.
#include "VesperonProcessor.h"

#include "FactoryPresets.h"
#include "PresetManager.h"
#include "SavedState.h"

#include <array>

namespace vesperon
{

namespace
{
    const juce::Identifier parametersType ("PARAMETERS");
    const juce::Identifier takeType ("TAKE");
    const juce::Identifier presetNameProperty ("presetName");
    const juce::Identifier presetIndexProperty ("presetIndex");
    const juce::Identifier presetDirtyProperty ("presetDirty");
}

void PresetManagerDeleter::operator() (PresetManager* manager) const noexcept
{
    delete manager;
}

void VesperonProcessor::createPresetManager()
{
    presetManager.reset (new PresetManager (parameters, &messageStateLock));
    presetManager->onPresetChangedForSession = [this] { noteSavedStateChanged(); };
}

//==============================================================================
int VesperonProcessor::getNumPrograms()
{
    return juce::jmax (1, getNumFactoryPresets());
}

int VesperonProcessor::getCurrentProgram()
{
    const juce::ScopedLock lock (messageStateLock);
    return currentProgram;
}

void VesperonProcessor::setCurrentProgram (int index)
{
    const juce::ScopedLock lock (messageStateLock);

    if (! juce::isPositiveAndBelow (index, getNumFactoryPresets()))
        return;

    // A program the host chooses is not an edit of the user's: it stays out of the undo
    // history, and the host needs no telling that its project changed.
    const ParameterState::EditScope hostEdit (parameters, ParameterState::EditScope::Origin::host);
    const HostCall hostCall (*this);
    currentProgram = index;
    presetManager->loadFactoryPreset (index);
}

void VesperonProcessor::reportFactoryPresetAsProgram()
{
    {
        const juce::ScopedLock lock (messageStateLock);
        const int index = presetManager->currentIndex;

        if (! juce::isPositiveAndBelow (index, getNumFactoryPresets()) || index == currentProgram)
            return;

        currentProgram = index;
    }

    // Outside the lock: the host may answer on this thread by setting the program,
    // which it now finds already current.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String VesperonProcessor::getProgramName (int index)
{
    return getFactoryPresetName (index);
}

void VesperonProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void VesperonProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    SessionValues values;
    std::array<juce::ValueTree, 2> slots;
    juce::ValueTree parameterCopy;
    std::shared_ptr<dsp::Take> take;

    {
        // Held only while the state is copied; the XML is written outside it. A long
        // take's text (made once per take) and its XML take a good part of a second,
        // for which host threads that save (an autosave does) would hold up the
        // message thread's host calls.
        const juce::ScopedLock lock (messageStateLock);

        values = { editorScale, activeSlot, currentProgram, selectedEffect, previewLoop.load() };
        slots = { compareSlots[0].createCopy(), compareSlots[1].createCopy() };
        parameterCopy = parameters.copyState();
        take = getTake();
    }

    // The take's text goes in as it was saved before, unless the take has changed since.
    const auto takeText = takeTexts.textFor (take);
    writeSessionTree (makeSessionTree (parameterCopy, values, slots, nullptr),
                      takeText != nullptr ? *takeText : juce::MemoryBlock(), destData);
}

void VesperonProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Read and decoded before the lock is taken: a long take's text takes tenths of a
    // second to read, for which a host thread loading would hold up the message thread's
    // host calls. What is read depends on the bytes alone; the lock is held only while it
    // is put in place, so two loads at once, or a load and a save, each see one state whole.
    const auto session = readSessionTree (data, sizeInBytes);

    if (! session.isValid())
        return;

    auto state = session.getChildWithName (parametersType);

    if (state.isValid())
        state = withFiniteParameterValues (state, parameters);

    const auto values = readSessionValues (session, getNumPrograms());
    const auto slots = readSessionSlots (session);

    // The take always comes from the state being loaded: a damaged one leaves none
    // rather than the take of whatever was loaded before, which would render this
    // project's settings over another project's phrase.
    auto take = takeFromValueTree (session.getChildWithName (takeType));

    const juce::ScopedLock lock (messageStateLock);
    const HostCall hostCall (*this);

    if (state.isValid())
    {
        parameters.replaceState (state);
        parameters.snapToSteps();
    }

    normaliseStateProperties();

    editorScale = values.editorScale;
    activeSlot = values.activeSlot;
    currentProgram = values.program;
    selectedEffect = values.selectedEffect;
    previewLoop.store (values.previewLoop);

    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].isValid())
            compareSlots[i] = slots[i];

    // No take stops the preview and drops the render result, as clearing the take by
    // hand does.
    if (take != nullptr)
        setTake (std::move (take));
    else
        clearTake();

    parameters.forgetPendingEdits();
    undoManager.clearUndoHistory();

    // A change made just before is not in the project any more: the host's state replaced it.
    savedStateChanged.store (false);
}

//==============================================================================
juce::ValueTree VesperonProcessor::captureSlotState()
{
    const juce::ScopedLock lock (messageStateLock);
    auto slot = parameters.copyState();
    slot.setProperty (presetNameProperty, presetManager->currentName, nullptr);
    slot.setProperty (presetIndexProperty, presetManager->currentIndex, nullptr);
    slot.setProperty (presetDirtyProperty, presetManager->modified, nullptr);
    return slot;
}

void VesperonProcessor::copyToOtherSlot()
{
    const juce::ScopedLock lock (messageStateLock);
    const auto slot = captureSlotState();
    compareSlots[activeSlot] = slot;
    compareSlots[1 - activeSlot] = slot.createCopy();
    noteSavedStateChanged();
}

void VesperonProcessor::switchToSlot (int index)
{
    const juce::ScopedLock lock (messageStateLock);

    // Only a parameter tree may become the parameter state.
    if (! juce::isPositiveAndBelow (index, 2) || ! compareSlots[index].hasType (parametersType))
        return;

    compareSlots[activeSlot] = captureSlotState();
    activeSlot = index;
    noteSavedStateChanged();

    const auto copy = withFiniteParameterValues (compareSlots[index], parameters);
    auto* capture = parameters.getParameter (getParameterSpec (row::captureOn).id);
    const bool captureWasOn = capture != nullptr && parameterCache.values[row::captureOn]->load() >= 0.5f;

    parameters.replaceState (copy);   // under its own lock; clears the undo history
    parameters.snapToSteps();
    parameters.forgetPendingEdits();
    normaliseStateProperties();

    if (capture != nullptr)
        capture->setValueNotifyingHost (captureWasOn ? 1.0f : 0.0f);

    restorePresetInfo (copy);
}

void VesperonProcessor::resetSlot (int index)
{
    const juce::ScopedLock lock (messageStateLock);

    if (! juce::isPositiveAndBelow (index, 2))
        return;

    if (index != activeSlot)
    {
        switchToSlot (index);

        if (index != activeSlot)
            return;
    }

    for (int r = row::lengthMode; r < numParameterSpecs; ++r)
        presetManager->resetParameter (r);

    setModuleOrder (defaultModuleOrder());
    presetManager->setCurrentPreset (0, "Init");
    compareSlots[index] = captureSlotState();
    noteSavedStateChanged();
}

void VesperonProcessor::restorePresetInfo (const juce::ValueTree& slot)
{
    const juce::ScopedLock lock (messageStateLock);

    if (! slot.hasProperty (presetNameProperty))
        return;

    presetManager->restoreCurrentPreset ((int) slot.getProperty (presetIndexProperty, 0),
                                         slot.getProperty (presetNameProperty).toString(),
                                         (bool) slot.getProperty (presetDirtyProperty, false));
}

} // namespace vesperon
