/*
 * Measures the processor's audio callback while a looping preview plays, against a plain copy of
 * the same number of samples out of a render. It reports their time ratio for blocks of 64, 512
 * and 2048 samples. A stopped 120 BPM play head, an empty 480-sample take and a 96000-sample noise
 * render are loaded, and the preview is started before timing begins.
 */
#include "VesperonProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>

namespace
{
    // Play head whose position always says stopped at 120 BPM; the processor reads it through
    // setPlayHead.
    struct StoppedTransport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (false);
            info.setBpm (120.0);
            return info;
        }
    };

    // Fixed seed 5, so every run fills swell and phrase with the same noise in [-0.5, 0.5).
    std::shared_ptr<vesperon::dsp::RenderResult> longResult()
    {
        auto r = std::make_shared<vesperon::dsp::RenderResult>();
        juce::Random random (5);

        for (auto* b : { &r->swell, &r->phrase })
        {
            b->setSize (2, 96000);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < b->getNumSamples(); ++i)
                    b->setSample (c, i, random.nextFloat() - 0.5f);
        }

        r->renderId = 1;
        return r;
    }

    // Both paths run in the same loop, so the ratio compares like with like whatever
    // the machine does meanwhile. The reference copies the very samples the preview
    // adds (the same block of the same render, streaming through memory the same way);
    // processBlock works in place on the host's buffer, as hosts call it.
    void previewAgainstCopy (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI runtime;
        const int block = static_cast<int> (state.range (0));
        StoppedTransport head;
        vesperon::VesperonProcessor p;
        p.setPlayConfigDetails (2, 2, 48000.0, block);
        p.prepareToPlay (48000.0, block);
        p.setPlayHead (&head);

        auto take = vesperon::dsp::makeSharedTake();
        take->buffer.setSize (2, 480);
        take->buffer.clear();
        p.setTake (take);
        const auto result = longResult();
        p.setRenderResult (result);
        p.previewLoop.store (true);
        p.startPreview();

        juce::AudioBuffer<float> input (2, block), copy (2, block), processed (2, block);
        juce::Random random (9);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                input.setSample (c, i, random.nextFloat() - 0.5f);

        // Filled once only, so from the second iteration on processBlock works on its own previous
        // output.
        for (int c = 0; c < 2; ++c)
            processed.copyFrom (c, 0, input, c, 0, block);

        juce::MidiBuffer midi;
        std::chrono::nanoseconds copyTime {}, previewTime {};
        // Offsets stay below span, so offset + block never passes the 96000 samples. For block 64,
        // span is 95936, which is 1499 blocks, so the offset wraps back to 0.
        const int span = result->swell.getNumSamples() - block;
        int offset = 0;

        for (auto _ : state)
        {
            auto t0 = std::chrono::steady_clock::now();

            for (int c = 0; c < 2; ++c)
                copy.copyFrom (c, 0, result->swell, c, offset, block);

            benchmark::DoNotOptimize (copy.getReadPointer (0));
            offset = (offset + block) % span;
            auto t1 = std::chrono::steady_clock::now();

            p.processBlock (processed, midi);
            benchmark::DoNotOptimize (processed.getReadPointer (0));
            auto t2 = std::chrono::steady_clock::now();

            copyTime += t1 - t0;
            previewTime += t2 - t1;
        }

        p.setPlayHead (nullptr);

        // A preview that stopped during timing would make the ratio measure another path, so the
        // run is marked failed.
        if (! p.previewPlaying.load())
            state.SkipWithError ("the preview stopped");

        // Preview nanoseconds over copy nanoseconds, with the copy clamped to at least 1 so a zero
        // reading cannot divide by zero.
        state.counters["ratio"] = static_cast<double> (previewTime.count()) / static_cast<double> (std::max<long long> (copyTime.count(), 1));
        // Counts one item per sample position per iteration, for example 512 per iteration at
        // block 512.
        state.SetItemsProcessed (state.iterations() * block);
    }
}

BENCHMARK (previewAgainstCopy)->Arg (64)->Arg (512)->Arg (2048);

BENCHMARK_MAIN();
