#include "VesperonProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;

    // The state of an instance holding the longest take a session carries at 192 kHz:
    // 10 s of noise, so that its text is as long as such a take's can be.
    juce::MemoryBlock longTakeState()
    {
        vesperon::VesperonProcessor source;
        auto take = vesperon::dsp::makeSharedTake();
        take->sampleRate = 192000.0;
        take->buffer.setSize (2, 1920000);
        juce::Random random (3);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < take->buffer.getNumSamples(); ++i)
                take->buffer.setSample (c, i, random.nextFloat() - 0.5f);

        source.setTake (take);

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
    // snapshots from a thread of its own) while the host's message thread asks for the
    // current program about once a millisecond, as a host does when it flushes the program
    // parameter. Reported: the longest wait of one such call, and the loads done.
    void messageThreadWhileAThreadLoads (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI runtime;
        const auto block = longTakeState();
        vesperon::VesperonProcessor processor;
        processor.prepareToPlay (192000.0, 512);
        const auto span = std::chrono::seconds (state.range (0));

        for (auto _ : state)
        {
            std::atomic<bool> stop { false };
            std::atomic<int> loads { 0 };

            // No message loop runs here, so the processor's tick never competes for the lock.
            std::thread loader ([&]
            {
                while (! stop.load())
                {
                    processor.setStateInformation (block.getData(), (int) block.getSize());
                    ++loads;
                }
            });

            Clock::duration worst {};
            const auto end = Clock::now() + span;

            while (Clock::now() < end)
            {
                const auto before = Clock::now();
                benchmark::DoNotOptimize (processor.getCurrentProgram());
                worst = std::max (worst, Clock::now() - before);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            stop = true;
            loader.join();

            state.counters["worstWaitMs"] = std::chrono::duration<double, std::milli> (worst).count();
            state.counters["loads"] = loads.load();
        }
    }
} // namespace

BENCHMARK (loadLongTake)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (messageThreadWhileAThreadLoads)->Arg (10)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
