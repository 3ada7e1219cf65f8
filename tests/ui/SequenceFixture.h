#pragma once

// The control fixture with a record of the order of every gesture the host sees.
#include "ControlTestSupport.h"
#include "GestureSequence.h"

namespace vesperon::test
{
struct SequenceFixture : ControlFixture
{
    GestureSequence events { processor };

    juce::RangedAudioParameter& parameter (int r) { return parameterAt (r); }

    // The parameter's index as the host knows it.
    int hostIndex (int r) { return parameterAt (r).getParameterIndex(); }

    // The name of the step the latest change was recorded in. Values reach the history
    // when the processor's tick flushes them, so flush first, as that tick would.
    juce::String transaction()
    {
        processor.parameters.flushPendingValues();
        return processor.undoManager.getCurrentTransactionName();
    }
};
}
