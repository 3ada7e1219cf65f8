#include "ParameterState.h"

#include <cmath>

namespace vesperon
{

namespace
{
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // The framework's timer and its tree listener are private bases of the parameter
    // state, which only a C-style cast may name.
    //
    // Its timer flushes outside our lock; the processor's tick flushes instead.
    juce::Timer* frameworkTimerOf (juce::AudioProcessorValueTreeState& state) noexcept
    {
        return (juce::Timer*) &state;
    }

    // It pushes every value written into its tree back into the parameter, except while
    // it flushes itself. Writes of ours are kept from it the same way: otherwise a host
    // change landing between our read of a value and our write of it would be undone.
    juce::ValueTree::Listener* frameworkListenerOf (juce::AudioProcessorValueTreeState& state) noexcept
    {
        return (juce::ValueTree::Listener*) &state;
    }

    bool sameValue (float a, float b) noexcept
    {
        return a == b || (std::isnan (a) && std::isnan (b));
    }
} // namespace

//==============================================================================
// One user edit of one parameter. It is recorded after the change was made, so the
// first perform has nothing to do; redo and undo set the parameter, notifying the host.
class ParameterState::ValueEdit : public juce::UndoableAction
{
public:
    ValueEdit (ParameterState& s, int r, float fromValue, float toValue, bool alreadyMade) noexcept
        : state (s), row (r), from (fromValue), to (toValue), made (alreadyMade) {}

    bool perform() override
    {
        if (made)
            made = false;
        else
            state.applyValue (row, to);

        return true;
    }

    bool undo() override
    {
        state.applyValue (row, from);
        return true;
    }

    int getSizeInUnits() override { return (int) sizeof (*this); }

    // A drag flushed over many ticks stays one step per parameter.
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        if (auto* edit = dynamic_cast<ValueEdit*> (next))
            if (&edit->state == &state && edit->row == row)
                return new ValueEdit (state, row, from, edit->to, false);

        return nullptr;
    }

private:
    ParameterState& state;
    const int row;
    const float from, to;
    bool made;
};

//==============================================================================
ParameterState::ParameterState (juce::AudioProcessor& owner, juce::UndoManager* undoManagerToUse,
                                const juce::Identifier& type, ParameterLayout layout, juce::CriticalSection& sharedLock)
    : juce::AudioProcessorValueTreeState (owner, undoManagerToUse, type, std::move (layout)),
      lock (sharedLock)
{
    // Stopped before anything of ours exists: on a host's thread the framework's timer
    // would otherwise fire on the plug-in's message thread into a half-built object.
    frameworkTimerOf (*this)->stopTimer();

    for (int r = 0; r < numParameterSpecs; ++r)
    {
        const auto* id = getParameterSpec (r).id;
        auto* parameter = getParameter (id);
        rows[(size_t) r] = parameter;
        plainValues[(size_t) r] = getRawParameterValue (id);

        if (parameter == nullptr)
            continue;

        const auto index = parameter->getParameterIndex();

        if (index >= (int) rowOfIndex.size())
            rowOfIndex.resize ((size_t) index + 1, -1);

        rowOfIndex[(size_t) index] = r;
        parameter->addListener (this);
    }
}

ParameterState::~ParameterState()
{
    for (auto* parameter : rows)
        if (parameter != nullptr)
            parameter->removeListener (this);
}

int ParameterState::rowOf (int parameterIndex) const noexcept
{
    return juce::isPositiveAndBelow (parameterIndex, (int) rowOfIndex.size()) ? rowOfIndex[(size_t) parameterIndex] : -1;
}

int ParameterState::rowOf (const juce::ValueTree& child) const
{
    if (auto* parameter = getParameter (child.getProperty (idProperty).toString()))
        return rowOf (parameter->getParameterIndex());

    return -1;
}

void ParameterState::parameterValueChanged (int parameterIndex, float)
{
    const auto r = rowOf (parameterIndex);

    if (r < 0)
        return;

    const auto self = juce::Thread::getCurrentThreadId();

    if (hostEditThread.load() == self)
        return;

    if (inGesture[(size_t) r].load (std::memory_order_relaxed) || userEditThread.load() == self)
        editedByUser[(size_t) r].store (true);
}

void ParameterState::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    const auto r = rowOf (parameterIndex);

    if (r >= 0)
        inGesture[(size_t) r].store (gestureIsStarting);
}

void ParameterState::writeValue (juce::ValueTree& child, float plainValue)
{
    child.setPropertyExcludingListener (frameworkListenerOf (*this), valueProperty, plainValue, nullptr);
}

void ParameterState::flushPendingValues()
{
    const juce::ScopedLock scope (lock);

    for (auto child : state)
    {
        if (! child.hasType (paramType))
            continue;

        const auto r = rowOf (child);

        if (r < 0)
            continue;

        // Cleared before the value is read: an edit arriving meanwhile marks it again.
        const bool byUser = editedByUser[(size_t) r].exchange (false);
        const float plain = plainValues[(size_t) r]->load();
        const auto* stored = child.getPropertyPointer (valueProperty);

        if (stored != nullptr && sameValue ((float) *stored, plain))
            continue;

        const float before = stored != nullptr ? (float) *stored : plain;
        const bool record = byUser && stored != nullptr && undoManager != nullptr;
        writeValue (child, plain);

        if (record)
            undoManager->perform (new ValueEdit (*this, r, before, plain, true));

        if (byUser && stored != nullptr && onUserValueChanged)
            onUserValueChanged (r);
    }
}

juce::ValueTree ParameterState::copyState()
{
    const juce::ScopedLock scope (lock);
    flushPendingValues();
    return state.createCopy();
}

void ParameterState::snapToSteps()
{
    const juce::ScopedLock scope (lock);

    for (int r = 0; r < numParameterSpecs; ++r)
    {
        auto* parameter = rows[(size_t) r];

        if (parameter == nullptr || parameter->getNormalisableRange().interval <= 0.0f)
            continue;

        const auto onStep = parameter->convertTo0to1 (plainValues[(size_t) r]->load());

        if (parameter->getValue() != onStep)
            parameter->setValueNotifyingHost (onStep);
    }
}

void ParameterState::forgetPendingEdits() noexcept
{
    for (auto& edited : editedByUser)
        edited.store (false);
}

void ParameterState::applyValue (int r, float plainValue)
{
    auto* parameter = rows[(size_t) r];

    if (parameter == nullptr)
        return;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));

    // The tree follows at once, so an edit made before the next flush is measured
    // from the value this step left.
    auto child = state.getChildWithProperty (idProperty, parameter->paramID);

    if (! child.isValid())
        return;

    const auto* stored = child.getPropertyPointer (valueProperty);
    const float plain = plainValues[(size_t) r]->load();
    const bool moved = stored == nullptr || ! sameValue ((float) *stored, plain);
    writeValue (child, plain);

    if (moved && onUserValueChanged)
        onUserValueChanged (r);
}

void ParameterState::beginTransaction (const juce::String& name)
{
    const juce::ScopedLock scope (lock);
    flushPendingValues();

    if (undoManager != nullptr)
        undoManager->beginNewTransaction (name);
}

bool ParameterState::undo()
{
    const juce::ScopedLock scope (lock);
    flushPendingValues();
    return undoManager != nullptr && undoManager->undo();
}

bool ParameterState::redo()
{
    const juce::ScopedLock scope (lock);
    flushPendingValues();
    return undoManager != nullptr && undoManager->redo();
}

//==============================================================================
ParameterState::EditScope::EditScope (ParameterState& s, Origin origin) noexcept
    : state (s)
{
    if (state.scopeDepth++ == 0)
        (origin == Origin::user ? state.userEditThread : state.hostEditThread).store (juce::Thread::getCurrentThreadId());
}

ParameterState::EditScope::~EditScope()
{
    if (--state.scopeDepth == 0)
    {
        state.userEditThread.store (nullptr);
        state.hostEditThread.store (nullptr);
    }
}

} // namespace vesperon
