#include "VesperonProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    // An instance holding the longest take a session can carry: 10 s at 192 kHz, noise
    // (so every sample's text differs), its render finished, so nothing renders while
    // the saves are measured.
    struct LongTakeInstance
    {
        LongTakeInstance()
        {
            processor.prepareToPlay (192000.0, 512);

            auto take = vesperon::dsp::makeSharedTake();
            take->sampleRate = 192000.0;
            take->buffer.setSize (2, 1920000);
            juce::Random random (3);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < take->buffer.getNumSamples(); ++i)
                    take->buffer.setSample (c, i, random.nextFloat() - 0.5f);

            processor.setTake (take);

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
    // host's message thread asks for the current program about once a millisecond, as a
    // host does when it flushes the program parameter. Reported: the longest wait of one
    // such call, and the saves the two threads got through.
    void messageThreadWhileTwoThreadsSave (benchmark::State& state)
    {
        LongTakeInstance instance;
        auto& processor = instance.processor;
        const auto span = std::chrono::seconds (state.range (0));

        for (auto _ : state)
        {
            std::atomic<bool> stop { false };
            std::atomic<int> saves { 0 };
            std::vector<std::thread> savers;

            for (int t = 0; t < 2; ++t)
                savers.emplace_back ([&]
                {
                    while (! stop.load())
                    {
                        juce::MemoryBlock block;
                        processor.getStateInformation (block);
                        benchmark::DoNotOptimize (block.getData());
                        ++saves;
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

            for (auto& saver : savers)
                saver.join();

            state.counters["worstWaitMs"] = std::chrono::duration<double, std::milli> (worst).count();
            state.counters["saves"] = saves.load();
        }
    }
} // namespace

BENCHMARK (saveLongTake)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (messageThreadWhileTwoThreadsSave)->Arg (20)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
