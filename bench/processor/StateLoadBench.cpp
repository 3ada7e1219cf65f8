#include "HostCallWait.h"

#include <juce_events/juce_events.h>

namespace
{
    // The state of an instance holding the longest take a session carries at 192 kHz.
    juce::MemoryBlock longTakeState()
    {
        vesperon::VesperonProcessor source;
        source.setTake (vesperon::bench::longNoiseTake());

        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }

    // One load of that state, as a host opening the project asks for it.
    void loadLongTake (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI runtime;
        const auto block = longTakeState();
        vesperon::VesperonProcessor processor;
        processor.prepareToPlay (192000.0, 512);

        for (auto _ : state)
            processor.setStateInformation (block.getData(), (int) block.getSize());

        state.counters["MB"] = static_cast<double> (block.getSize()) / 1.0e6;
    }

    // A host thread loads that state over and over (a host that restores projects or
    // snapshots from a thread of its own) while the message thread makes its host calls.
    // No message loop runs here, so the processor's tick never competes for the lock.
    void messageThreadWhileAThreadLoads (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI runtime;
        const auto block = longTakeState();
        vesperon::VesperonProcessor processor;
        processor.prepareToPlay (192000.0, 512);

        vesperon::bench::reportProgramWaitWhileThreadsWork (state, processor, 1, "loads", [&]
        {
            processor.setStateInformation (block.getData(), (int) block.getSize());
        });
    }
} // namespace

BENCHMARK (loadLongTake)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (messageThreadWhileAThreadLoads)->Arg (10)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
