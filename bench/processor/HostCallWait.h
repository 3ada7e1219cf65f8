#pragma once

#include "VesperonProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vesperon::bench
{

// The longest take a session carries at 192 kHz: 10 s of noise, so that every sample's
// text differs and the take's text is as long as it can be.
inline std::shared_ptr<dsp::Take> longNoiseTake()
{
    auto take = dsp::makeSharedTake();
    take->sampleRate = 192000.0;
    take->buffer.setSize (2, 1920000);
    juce::Random random (3);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < take->buffer.getNumSamples(); ++i)
            take->buffer.setSample (c, i, random.nextFloat() - 0.5f);

    return take;
}

// Host threads call work() over and over while the host's message thread asks for the
// current program about once a millisecond, as a host does when it flushes the program
// parameter. Reported as counters: the longest wait of one such call ("worstWaitMs"),
// and how often the threads got through their work (under countName).
template <typename Work>
void reportProgramWaitWhileThreadsWork (benchmark::State& state, VesperonProcessor& processor,
                                        int threads, const char* countName, Work work)
{
    using Clock = std::chrono::steady_clock;
    const auto span = std::chrono::seconds (state.range (0));

    for (auto _ : state)
    {
        std::atomic<bool> stop { false };
        std::atomic<int> done { 0 };
        std::vector<std::thread> workers;

        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&]
            {
                while (! stop.load())
                {
                    work();
                    ++done;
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

        for (auto& worker : workers)
            worker.join();

        state.counters["worstWaitMs"] = std::chrono::duration<double, std::milli> (worst).count();
        state.counters[countName] = done.load();
    }
}

} // namespace vesperon::bench
