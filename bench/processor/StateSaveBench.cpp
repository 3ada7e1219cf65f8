#include "HostCallWait.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;

    // An instance holding the longest take a session can carry, its render finished, so
    // nothing renders while the saves are measured.
    struct LongTakeInstance
    {
        LongTakeInstance()
        {
            processor.prepareToPlay (192000.0, 512);
            processor.setTake (vesperon::bench::longNoiseTake());

            // No message loop runs here: the processor's tick is driven by hand.
            while (processor.getCurrentResult() == nullptr)
            {
                processor.timerCallback();
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        }

        const juce::ScopedJuceInitialiser_GUI runtime;
        vesperon::VesperonProcessor processor;
    };

    // One save of that state, as a host's save or autosave asks for it. The first save
    // after the take changed is reported on its own: it is the one that encodes the take.
    void saveLongTake (benchmark::State& state)
    {
        LongTakeInstance instance;
        size_t bytes = 0;

        const auto start = Clock::now();
        {
            juce::MemoryBlock block;
            instance.processor.getStateInformation (block);
        }
        state.counters["firstSaveMs"] = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

        for (auto _ : state)
        {
            juce::MemoryBlock block;
            instance.processor.getStateInformation (block);
            bytes = block.getSize();
            benchmark::DoNotOptimize (block.getData());
        }

        state.counters["MB"] = static_cast<double> (bytes) / 1.0e6;
    }

    // Two host threads save that state over and over (as autosave threads do) while the
    // message thread makes its host calls.
    void messageThreadWhileTwoThreadsSave (benchmark::State& state)
    {
        LongTakeInstance instance;

        vesperon::bench::reportProgramWaitWhileThreadsWork (state, instance.processor, 2, "saves", [&]
        {
            juce::MemoryBlock block;
            instance.processor.getStateInformation (block);
            benchmark::DoNotOptimize (block.getData());
        });
    }
} // namespace

BENCHMARK (saveLongTake)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (messageThreadWhileTwoThreadsSave)->Arg (20)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
