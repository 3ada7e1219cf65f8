#include "BenchSettings.h"
#include "RenderPipeline.h"
#include "ReverbEngine.h"

#include <benchmark/benchmark.h>

namespace
{
    std::shared_ptr<vesperon::dsp::Take> benchTake (double seconds)
    {
        auto take = vesperon::dsp::makeSharedTake();
        take->buffer.setSize (2, (int) (seconds * 48000.0));
        juce::Random random (3);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < take->buffer.getNumSamples(); ++i)
            {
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

    void reverbEngineSecond (benchmark::State& state)
    {
        juce::AudioBuffer<float> buffer = benchTake (1.0)->buffer;

        for (auto _ : state)
        {
            vesperon::ReverbEngine engine;
            engine.prepare (48000.0, vesperon::ReverbTypeTuning::forType ((int) state.range (0)), 2.0f);
            engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * buffer.getNumSamples());
    }
}

BENCHMARK (renderDefault)->Unit (benchmark::kMillisecond);
BENCHMARK (renderHeavy)->Unit (benchmark::kMillisecond);
BENCHMARK (reverbEngineSecond)->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
