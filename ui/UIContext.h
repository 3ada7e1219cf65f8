#pragma once

#include "Animation.h"
#include "ParameterCache.h"

namespace vesperon
{
class VesperonProcessor;
}

namespace vesperon::ui
{
// What the editor hands every control: the processor's parameter state, its fast
// parameter cache and the editor's animation manager. Non-owning; lives as long as
// the editor. Controls address parameters by their table row.
struct UIContext
{
    VesperonProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    ParameterCache& parameterCache;
    AnimationManager& animation;

    // Names the next undo transaction after the row's display name; the gesture that
    // follows lands in it.
    void beginUndoTransaction (int row) const;

    // Names the next undo transaction; every control goes through here (or setParameter)
    // rather than to the undo manager, which the processor guards against host threads.
    void beginUndoTransaction (const juce::String& name) const;

    // One complete undoable change: a transaction named undoName (or the row's
    // display name), then begin gesture, the snapped and normalised value, end gesture.
    void setParameter (int row, float plainValue, const juce::String& undoName = {}) const;
};

// The editor's context for a processor.
UIContext makeUIContext (VesperonProcessor& processor, AnimationManager& animation);
}
