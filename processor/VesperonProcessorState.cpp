// Saved state, programs, compare slots and the preset manager hook-up.
// Interim: no programs yet, the state holds the parameter tree only.
#include "VesperonProcessor.h"

namespace vesperon
{

void PresetManagerDeleter::operator() (PresetManager*) const noexcept
{
    // Nothing constructs a preset manager yet.
}

void VesperonProcessor::createPresetManager() {}

int VesperonProcessor::getNumPrograms() { return 1; }
int VesperonProcessor::getCurrentProgram() { return currentProgram; }
void VesperonProcessor::setCurrentProgram (int) {}
const juce::String VesperonProcessor::getProgramName (int) { return {}; }
void VesperonProcessor::changeProgramName (int, const juce::String&) {}

void VesperonProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (messageStateLock);
    juce::ValueTree session ("VESPERON_SESSION");
    session.appendChild (parameters.copyState(), nullptr);

    if (const auto xml = session.createXml())
        copyXmlToBinary (*xml, destData);
}

void VesperonProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (messageStateLock);
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto session = juce::ValueTree::fromXml (*xml);

    if (! session.isValid() || ! session.hasType ("VESPERON_SESSION"))
        return;

    const auto state = session.getChildWithName (parameters.state.getType());

    if (state.isValid())
        parameters.replaceState (state);

    normaliseStateProperties();
    undoManager.clearUndoHistory();
}

juce::ValueTree VesperonProcessor::captureSlotState()
{
    const juce::ScopedLock lock (messageStateLock);
    return parameters.copyState();
}

void VesperonProcessor::copyToOtherSlot() {}
void VesperonProcessor::switchToSlot (int) {}
void VesperonProcessor::resetSlot (int) {}
void VesperonProcessor::restorePresetInfo (const juce::ValueTree&) {}

} // namespace vesperon
