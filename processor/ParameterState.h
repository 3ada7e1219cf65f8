#pragma once

#include "ParameterSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace vesperon
{

// The processor's parameter state: the framework's AudioProcessorValueTreeState with
// its flushing of parameter values into the tree taken over, for two reasons.
//
// One lock. The framework flushes from a timer of its own, writing the tree and the
// undo manager while a host thread may be replacing that tree or clearing that
// history. Here nothing writes either except under the lock handed in (the
// processor's message-state lock): flushPendingValues, copyState, undo and redo take
// it, and the framework's own timer is stopped.
//
// The user's history. The framework records every value it flushes into the undo
// manager, so a host's automation fills the history without end and undo steps back
// through the host's values. Here a value enters the history only when the user made
// it: while its parameter is inside a change gesture begun on the plug-in's side
// (every editor control wraps its changes in one), or on a thread inside a UserEdit
// scope (preset work the editor starts). Everything else (automation, host programs,
// state loads, undo itself) reaches the tree without the undo manager.
class ParameterState : public juce::AudioProcessorValueTreeState,
                       private juce::AudioProcessorParameter::Listener
{
public:
    ParameterState (juce::AudioProcessor& owner, juce::UndoManager* undoManager,
                    const juce::Identifier& type, ParameterLayout layout, juce::CriticalSection& lock);
    ~ParameterState() override;

    // Writes every value that moved into the tree; those the user moved also become
    // a step of the current undo transaction. Called by the processor's timer tick.
    void flushPendingValues();

    // The tree with every value current. Hides the framework's copyState, whose flush
    // would put the host's values into the undo history.
    juce::ValueTree copyState();

    // After the tree was replaced: the framework skips a parameter whose plain value
    // already equals the stored one, so a stepped parameter the host left between two
    // steps would keep the host's in-between value. Puts each on its step.
    void snapToSteps();

    // Marks of user edits not yet flushed belong to a history that was just cleared.
    void forgetPendingEdits() noexcept;

    // Called with the lock held when a value the user made reaches the tree, or undo or
    // redo sets one; a value that ends where it was is not reported. The host learns
    // of its automatable parameters' edits through their gestures, but a host need not
    // count an edit of one it may not automate as a change of its project.
    std::function<void (int row)> onUserValueChanged;

    // The undo manager's own calls, after the pending values are in: edits made before
    // a new transaction is named stay in the one they were made in.
    void beginTransaction (const juce::String& name);
    bool undo();
    bool redo();

    // Opened with the lock held, on the thread that changes the parameters; the
    // outermost scope on the thread decides whose the changes are. Inside a host scope
    // even a change made in a gesture stays out of the history.
    class EditScope
    {
    public:
        enum class Origin { user, host };
        EditScope (ParameterState& state, Origin origin) noexcept;
        ~EditScope();

    private:
        ParameterState& state;
        JUCE_DECLARE_NON_COPYABLE (EditScope)
    };

private:
    class ValueEdit;

    juce::CriticalSection& lock;
    std::array<juce::RangedAudioParameter*, numParameterSpecs> rows {};
    std::array<std::atomic<float>*, numParameterSpecs> plainValues {};
    std::vector<int> rowOfIndex;

    // Written by whichever thread changes a parameter (the audio thread included).
    std::array<std::atomic<bool>, numParameterSpecs> inGesture {};
    std::array<std::atomic<bool>, numParameterSpecs> editedByUser {};
    std::atomic<juce::Thread::ThreadID> userEditThread { nullptr };
    std::atomic<juce::Thread::ThreadID> hostEditThread { nullptr };
    int scopeDepth = 0;   // under the lock

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    int rowOf (int parameterIndex) const noexcept;
    int rowOf (const juce::ValueTree& child) const;
    void writeValue (juce::ValueTree& child, float plainValue);
    void applyValue (int row, float plainValue);

    JUCE_DECLARE_NON_COPYABLE (ParameterState)
};

} // namespace vesperon
