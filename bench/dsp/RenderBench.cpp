/*
 * Google Benchmark cases for the offline swell render and its parts, all fed by one synthetic take
 * builder. Each case builds its input before the timed loop and passes results to DoNotOptimize so
 * the work is kept. Full renders run with default and heavy settings, with and without helper
 * threads, beside resampling and a reverb engine pass; one case times only the teardown of a busy
 * RenderWorker.
 */
#include "BenchSettings.h"
#include "RenderPipeline.h"
#include "RenderWorker.h"
#include "ReverbEngine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    // Builds a stereo take of `seconds` at 48000 samples per second, a decaying 196 Hz pluck plus
    // quiet noise from a fixed seed, so every run renders the same input; 10 s gives 480000
    // samples per channel.
    std::shared_ptr<vesperon::dsp::Take> benchTake (double seconds)
    {
        auto take = vesperon::dsp::makeSharedTake();
        take->buffer.setSize (2, (int) (seconds * 48000.0));
        juce::Random random (3);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < take->buffer.getNumSamples(); ++i)
            {
                // i % 24000 restarts the pluck every half second; near the end of a cycle t is
                // just under 0.5 and exp(-6) leaves about 0.25 % of its start.
                const double t = (double) (i % 24000) / 48000.0;
                const double pluck = std::exp (-t * 12.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * t);
                take->buffer.setSample (c, i, (float) (0.7 * pluck) + 0.05f * (random.nextFloat() * 2.0f - 1.0f));
            }

        return take;
    }

    void renderWith (benchmark::State& state, const vesperon::RenderSettings& settings)
    {
        const auto take = benchTake (10.0);

        for (auto _ : state)
        {
            auto result = vesperon::renderSwell (*take, settings);
            benchmark::DoNotOptimize (result.swell.getReadPointer (0));
        }
    }

    void renderDefault (benchmark::State& state) { renderWith (state, vesperon::bench::defaultSettings()); }
    void renderHeavy (benchmark::State& state) { renderWith (state, vesperon::bench::heavySettings()); }

    // The heavy render kept to the calling thread: what the helper threads save.
    void renderHeavyOneThread (benchmark::State& state)
    {
        const auto take = benchTake (10.0);

        for (auto _ : state)
        {
            vesperon::CancelCheck check;
            // A fresh CancelCheck per pass, which nothing here raises, so each render runs to its
            // end.
            auto result = vesperon::renderSwell (*take, vesperon::bench::heavySettings(), check, vesperon::RenderThreads::one);
            benchmark::DoNotOptimize (result.swell.getReadPointer (0));
        }
    }

    // A 10 s take at 44.1 kHz brought to a 48 kHz render: what a render of a file at
    // another rate than the session's does before anything else.
    void resampleTake (benchmark::State& state)
    {
        auto take = benchTake (10.0);
        // Only the rate changes: the 480000 samples now read as 44.1 kHz, and the call is asked
        // for 480000 frames at 48 kHz.
        take->sampleRate = 44100.0;

        for (auto _ : state)
        {
            auto resampled = vesperon::resampleTake (*take, 48000.0, (juce::int64) (10.0 * 48000.0));
            benchmark::DoNotOptimize (resampled.getReadPointer (0));
        }
    }

    void reverbEngineSecond (benchmark::State& state)
    {
        // The engine writes into this copy in place, so every pass after the first processes the
        // previous pass's output.
        juce::AudioBuffer<float> buffer = benchTake (1.0)->buffer;

        for (auto _ : state)
        {
            // A new engine each pass, so its prepare is timed along with the processing.
            vesperon::ReverbEngine engine;
            engine.prepare (48000.0, vesperon::ReverbTypeTuning::forType ((int) state.range (0)), 2.0f);
            engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // Items are sample frames, 48000 per iteration, so the reported rate is frames per second.
        state.SetItemsProcessed (state.iterations() * buffer.getNumSamples());
    }
}

namespace
{
    // How long destroying a worker takes while it renders: the raised flag has to be seen
    // by the render (at its next look) and the thread joined. A long render (48 s of
    // Shimmer swell at 20 BPM, every module) is destroyed a little way in.
    void destroyMidRender (benchmark::State& state)
    {
        const auto take = benchTake (10.0);
        auto settings = vesperon::bench::heavySettings();
        settings.bpm = 20.0;
        settings.lengthSync = 6;

        for (auto _ : state)
        {
            std::atomic<bool> started { false };
            auto worker = std::make_unique<vesperon::RenderWorker>();
            vesperon::RenderWorker::Probe probe;
            // Set on the worker's thread, so the wait below ends only once the render has begun.
            probe.beforeRender = [&] (vesperon::CancelCheck&) { started = true; };
            worker->setProbe (probe);
            worker->startThread();
            worker->postJob (take, settings);

            while (! started)
                std::this_thread::yield();

            // The Arg, 30 or 300 ms, is how far into the render the worker is destroyed.
            std::this_thread::sleep_for (std::chrono::milliseconds (state.range (0)));

            // Only the reset is timed; UseManualTime makes SetIterationTime the reported value.
            const auto start = std::chrono::steady_clock::now();
            worker.reset();
            state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
    }
}

BENCHMARK (destroyMidRender)->Arg (30)->Arg (300)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (15);
BENCHMARK (renderDefault)->Unit (benchmark::kMillisecond);
BENCHMARK (renderHeavy)->Unit (benchmark::kMillisecond);
BENCHMARK (renderHeavyOneThread)->Unit (benchmark::kMillisecond);
BENCHMARK (resampleTake)->Unit (benchmark::kMillisecond);
// Args 0 and 3 go to ReverbTypeTuning::forType as the reverb type.
BENCHMARK (reverbEngineSecond)->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
