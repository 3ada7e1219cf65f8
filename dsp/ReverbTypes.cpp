#include "ReverbTypes.h"

#include "BufferHelpers.h"
#include "DspMath.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace vesperon
{

namespace
{
}

int reverbMemorySamples (float decaySeconds, double sampleRate) noexcept
{
    const double samples = std::ceil (reverbMemoryDecays * std::max ((double) decaySeconds, 0.05) * sampleRate);
    return (int) std::min (samples, (double) std::numeric_limits<int>::max());
}

namespace
{
    int octaveGrain (double sampleRate) noexcept { return std::max (32, (int) (0.06 * sampleRate)); }

    juce::int64 echoSpacing (double bpm, double sampleRate) noexcept
    {
        return std::max ((juce::int64) 1, roundHalfAway (30.0 / clampTo (bpm, 20.0, 999.0) * sampleRate));
    }
}

juce::int64 reverbTypeLookback (int type, float decaySeconds, double bpm, double sampleRate) noexcept
{
    const juce::int64 memory = reverbMemorySamples (decaySeconds, sampleRate);

    if (type == 6)
        return 3 * memory + octaveGrain (sampleRate);

    if (type == 7)
        return memory + 10 * echoSpacing (bpm, sampleRate);

    return memory;
}

int reverbTypeStartGrid (int type, double sampleRate) noexcept
{
    return type == 6 ? octaveGrain (sampleRate) / 2 : 1;
}

namespace
{
    // Frames per engine call between two looks at the cancel flag.
    constexpr int engineBlock = maxWorkBetweenCancelChecks / 2;

    std::vector<float> octaveWindow (int grain)
    {
        std::vector<float> window ((size_t) grain);

        for (int j = 0; j < grain; ++j)
            window[(size_t) j] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) j / (double) grain));

        return window;
    }

    // Samples of the double-speed grain starting at s of a signal n long: the doubled
    // read is the one that leaves the signal first.
    int grainLength (int grain, juce::int64 s, juce::int64 n) noexcept
    {
        return (int) std::min ((juce::int64) grain, (n - s + 1) / 2);
    }

    // One grain: out[j] += window[j] * in[2 j].
    void addGrain (float* __restrict out, const float* __restrict in, const float* __restrict window, int count) noexcept
    {
        for (int j = 0; j < count; ++j)
            out[j] += window[j] * in[2 * j];
    }

    // A fresh engine run over [from, to) of two channels, in blocks between looks at the flag.
    bool runEngineOver (ReverbEngine& engine, float* left, float* right, juce::int64 from, juce::int64 to, CancelCheck* check) noexcept
    {
        for (auto start = from; start < to; start += engineBlock)
        {
            if (cancelled (check))
                return false;

            const int count = (int) std::min ((juce::int64) engineBlock, to - start);
            engine.process (left + start, right + start, count);
            workDone (check, 2 * (long long) count);
        }

        return true;
    }

    // Where a run that only needs its output from firstNeeded on may start, and the
    // engine prepared as if the silence before it had been processed.
    int prepareSkippingRun (ReverbEngine& engine, int n, double sampleRate, const ReverbTypeTuning& tuning,
                            float decaySeconds, int firstNeeded, juce::int64 startOffset)
    {
        engine.prepare (sampleRate, tuning, decaySeconds);
        const int skipped = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n,
                                                (juce::int64) firstNeeded - reverbMemorySamples (decaySeconds, sampleRate));

        // As if the skipped input had been silence: the engine's clocks move on, its state stays empty.
        if (skipped + startOffset > 0)
            engine.skipSilence (skipped + startOffset);

        return skipped;
    }

    // Two channels of a signal whose live part slides forward, held in a buffer of fixed
    // size: absolute positions [begin, end), stored from index 0. Positions added at the
    // end start silent; positions before a kept point may be dropped.
    class SlidingStereo
    {
    public:
        explicit SlidingStereo (int capacity) : data (2, capacity) {}

        float* at (int channel, juce::int64 position) noexcept
        {
            return data.getWritePointer (channel) + (position - begin);
        }

        juce::int64 end() const noexcept { return stop; }

        // Makes [begin, newEnd) available; positions before keepFrom may go.
        void extend (juce::int64 newEnd, juce::int64 keepFrom) noexcept
        {
            if (newEnd <= stop)
                return;

            if (newEnd - begin > data.getNumSamples())
            {
                const auto kept = (int) (stop - keepFrom);
                jassert (newEnd - keepFrom <= data.getNumSamples());

                for (int c = 0; c < 2; ++c)
                    std::memmove (data.getWritePointer (c), at (c, keepFrom), sizeof (float) * (size_t) kept);

                begin = keepFrom;
            }

            for (int c = 0; c < 2; ++c)
                std::fill (at (c, stop), at (c, newEnd), 0.0f);

            stop = newEnd;
        }

    private:
        juce::AudioBuffer<float> data;
        juce::int64 begin = 0, stop = 0;
    };

    // Shimmer as a stream: the octave-up layers only ever need a few grains of what the
    // layer below produced, so they run in step with the main reverb through small
    // sliding buffers instead of as whole-buffer copies. Each engine still runs over its
    // whole signal in order, so the result is the same as running them one after another.
    class ShimmerStream
    {
    public:
        ShimmerStream (juce::AudioBuffer<float>& bufferToProcess, double sampleRate, const ReverbTypeTuning& tuning,
                       float decaySeconds, CancelCheck* cancelCheck, int firstNeeded, juce::int64 startOffset)
            : buffer (bufferToProcess), left (bufferToProcess.getWritePointer (0)), right (bufferToProcess.getWritePointer (1)),
              n (bufferToProcess.getNumSamples()), grain (octaveGrain (sampleRate)), hop (grain / 2),
              window (octaveWindow (grain)), check (cancelCheck),
              first (capacity()), second (capacity())
        {
            // An octave-up sample reads the input only at or after its own position, so each
            // layer needs its input from one reverb memory earlier than its output.
            const int memory = reverbMemorySamples (decaySeconds, sampleRate);
            const int layer1 = (int) std::max ((juce::int64) 0, (juce::int64) firstNeeded - 2 * (juce::int64) memory);
            const int layer2 = (int) std::max ((juce::int64) 0, (juce::int64) firstNeeded - memory);

            mainDone = prepareSkippingRun (mainEngine, n, sampleRate, tuning, decaySeconds, layer1, startOffset);
            first.silentBefore = prepareSkippingRun (first.engine, n, sampleRate, tuning, decaySeconds, layer2, startOffset);
            second.silentBefore = prepareSkippingRun (second.engine, n, sampleRate, tuning, decaySeconds, firstNeeded, startOffset);

            if (mainDone > 0)
                buffer.clear (0, (int) mainDone);

            mainStart = mainDone;
        }

        // The main reverb runs a block at a time; after main block i the layers take in
        // what it made so far (mainEnd (i)). The layers depend only on that schedule, so the
        // result is the same whether they keep up on this thread or on a helper thread.
        void run()
        {
            if (check != nullptr && check->helperThreadsAllowed() && runWithHelper())
                return;

            juce::int64 mixed = 0;

            for (int i = 0; mixed < n; ++i)
            {
                const auto end = mainEnd (i);

                if (mainDone < end)
                {
                    if (! runEngineOver (mainEngine, left, right, mainDone, end, check))
                        return;

                    mainDone = end;
                }

                if (! layersStep (end, mixed, check))
                    return;
            }
        }

    private:
        juce::int64 mainEnd (int block) const noexcept
        {
            return std::min ((juce::int64) n, mainStart + (juce::int64) (block + 1) * engineBlock);
        }

        // The layers' share of one step: both octave layers as far as their input and their
        // sliding buffers allow, then buffer += 0.55 x first layer, += 0.3 x second.
        bool layersStep (juce::int64 mainEndNow, juce::int64& mixed, CancelCheck* stepCheck)
        {
            if (! advance (first, [this] (int c, juce::int64 p) -> const float* { return (c == 0 ? left : right) + p; },
                           mainEndNow, std::min (mixed, second.grainsFrom), stepCheck))
                return false;

            if (! advance (second, [this] (int c, juce::int64 p) -> const float* { return first.samples.at (c, p); },
                           first.reverbed, mixed, stepCheck))
                return false;

            const auto ready = std::min (second.reverbed, first.reverbed);

            for (int c = 0; c < 2; ++c)
            {
                auto* out = (c == 0 ? left : right) + mixed;
                const auto count = (int) (ready - mixed);
                juce::FloatVectorOperations::addWithMultiply (out, first.samples.at (c, mixed), 0.55f, count);
                juce::FloatVectorOperations::addWithMultiply (out, second.samples.at (c, mixed), 0.3f, count);
            }

            mixed = ready;
            return true;
        }

        // The main reverb on this thread, the layers on a helper that follows it block by
        // block. They share the buffer without a lock: the helper reads and mixes only
        // samples the main reverb has finished and published. False when no thread could
        // be had (nothing has been done then).
        bool runWithHelper()
        {
            CancelFlag abandon { false };
            CancelCheck helperCheck = check->forOtherThread (&abandon);
            std::atomic<juce::int64> published { mainDone };
            std::mutex mutex;
            std::condition_variable progress;

            auto waitFor = [&] (juce::int64 end)
            {
                std::unique_lock<std::mutex> lock (mutex);
                progress.wait (lock, [&] { return published.load (std::memory_order_acquire) >= end || helperCheck.flagRaised(); });
                return published.load (std::memory_order_acquire) >= end;
            };

            auto publish = [&] (juce::int64 end)
            {
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    published.store (end, std::memory_order_release);
                }

                progress.notify_one();
            };

            auto callOff = [&]
            {
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    abandon.store (true);
                }

                progress.notify_one();
            };

            std::thread helper;

            try
            {
                helper = std::thread ([&]
                {
                    const juce::ScopedNoDenormals noDenormals;   // as on the render thread
                    juce::int64 mixed = 0;

                    for (int i = 0; mixed < n; ++i)
                    {
                        const auto end = mainEnd (i);

                        if (! waitFor (end) || ! layersStep (end, mixed, &helperCheck))
                            return;
                    }
                });
            }
            catch (const std::system_error&)
            {
                return false;
            }

            for (int i = 0; mainDone < n; ++i)
            {
                const auto end = mainEnd (i);

                if (! runEngineOver (mainEngine, left, right, mainDone, end, check))
                    break;

                mainDone = end;
                publish (end);
            }

            if (mainDone < n)
                callOff();

            helper.join();
            check->absorb (helperCheck);
            return true;
        }

        struct Layer
        {
            explicit Layer (int capacityNeeded) : samples (capacityNeeded) {}

            ReverbEngine engine;
            SlidingStereo samples;
            juce::int64 grainsFrom = 0;     // the next grain to add; everything before it is shifted
            juce::int64 reverbed = 0;       // everything before it has been through the engine
            juce::int64 silentBefore = 0;   // input older than the layer's reverb memory: left silent
        };

        // The sliding buffers hold one engine block plus the few grains the layers lag behind.
        int capacity() const noexcept { return engineBlock + 8 * grain + 64; }

        // Adds the grains whose input is final (before inputEnd), then runs the layer's
        // engine over what they completed. Positions before keepFrom are no longer read.
        template <typename Input>
        bool advance (Layer& layer, Input input, juce::int64 inputEnd, juce::int64 keepFrom, CancelCheck* stepCheck)
        {
            while (layer.grainsFrom < n)
            {
                const auto s = layer.grainsFrom;
                const int count = grainLength (grain, s, n);

                if (s + 2 * (juce::int64) count - 1 > inputEnd || s + grain > keepFrom + capacity())
                    break;

                if (cancelledBefore (stepCheck, 2 * (long long) count))
                    return false;

                layer.samples.extend (std::min ((juce::int64) n, s + grain), keepFrom);

                for (int c = 0; c < 2; ++c)
                    addGrain (layer.samples.at (c, s), input (c, s), window.data(), count);

                workDone (stepCheck, 2 * (long long) count);
                layer.grainsFrom += hop;
            }

            const auto shifted = std::min ((juce::int64) n, layer.grainsFrom);
            layer.samples.extend (shifted, keepFrom);

            // The layer's own start is left silent, as if its engine had run from there.
            if (layer.reverbed < layer.silentBefore)
            {
                const auto silentTo = std::min (layer.silentBefore, shifted);

                for (int c = 0; c < 2; ++c)
                    std::fill (layer.samples.at (c, layer.reverbed), layer.samples.at (c, silentTo), 0.0f);

                layer.reverbed = silentTo;
            }

            if (layer.reverbed < shifted)
            {
                // Engine calls run on offsets from the layer's current position.
                if (! runEngineOver (layer.engine, layer.samples.at (0, layer.reverbed), layer.samples.at (1, layer.reverbed), 0,
                                     shifted - layer.reverbed, stepCheck))
                    return false;

                layer.reverbed = shifted;
            }

            return true;
        }

        juce::AudioBuffer<float>& buffer;
        float* const left;    // taken once: the helper thread must not touch the buffer object
        float* const right;
        const int n, grain, hop;
        const std::vector<float> window;
        CancelCheck* check;
        ReverbEngine mainEngine;
        juce::int64 mainStart = 0, mainDone = 0;
        Layer first, second;
    };
}

void runReverbEngine (juce::AudioBuffer<float>& buffer, double sampleRate, const ReverbTypeTuning& tuning,
                      float decaySeconds, CancelCheck* check, int firstNeeded, juce::int64 startOffset)
{
    if (buffer.getNumChannels() < 2)
        return;

    // A decaying loop reaches the subnormal range, which is slow and never audible.
    const juce::ScopedNoDenormals noDenormals;

    auto engine = std::make_unique<ReverbEngine>();
    const int n = buffer.getNumSamples();
    const int skipped = prepareSkippingRun (*engine, n, sampleRate, tuning, decaySeconds, firstNeeded, startOffset);

    if (skipped > 0)
        buffer.clear (0, skipped);

    runEngineOver (*engine, buffer.getWritePointer (0), buffer.getWritePointer (1), skipped, n, check);
}

void shiftOctaveUp (juce::AudioBuffer<float>& buffer, double sampleRate, CancelCheck* check)
{
    const int n = buffer.getNumSamples();
    const int grain = octaveGrain (sampleRate);
    const int hop = grain / 2;
    const auto window = octaveWindow (grain);

    juce::AudioBuffer<float> out (buffer.getNumChannels(), n);
    out.clear();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* in = buffer.getReadPointer (c);
        auto* dst = out.getWritePointer (c);

        for (juce::int64 s = 0; s < n; s += hop)
        {
            const int count = grainLength (grain, s, n);

            if (cancelledBefore (check, count))
                return;

            addGrain (dst + s, in + s, window.data(), count);
            workDone (check, count);
        }
    }

    buffer = std::move (out);
}

void applyPingPongEcho (juce::AudioBuffer<float>& buffer, double bpm, double sampleRate, CancelCheck* check)
{
    const int n = buffer.getNumSamples();
    const juce::int64 delay = echoSpacing (bpm, sampleRate);

    juce::AudioBuffer<float> out (2, n);
    out.clear();

    if (buffer.getNumChannels() >= 2)
    {
        float gain = 0.62f;

        for (juce::int64 k = 1; k * delay < n; ++k)
        {
            const int offset = (int) (k * delay);
            const bool swapped = (k % 2) == 1;

            // In pieces, so a long echo pass looks at the flag as often as the engine does.
            for (int from = 0; from < n - offset; from += engineBlock)
            {
                if (cancelled (check))
                    return;

                const int count = std::min (engineBlock, n - offset - from);

                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::addWithMultiply (out.getWritePointer (swapped ? 1 - c : c) + offset + from,
                                                                  buffer.getReadPointer (c) + from, gain, count);

                workDone (check, 2 * (long long) count);
            }

            const float next = gain * 0.62f;

            if (! (next > 0.01f))
                break;

            gain = next;
        }
    }

    buffer = std::move (out);
}

void applyReverbType (juce::AudioBuffer<float>& buffer, int type, const ReverbTypeTuning& tuning, float decaySeconds,
                      double bpm, double sampleRate, CancelCheck* check, int firstNeeded, juce::int64 startOffset)
{
    const juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    if (type == 6)
    {
        ShimmerStream (buffer, sampleRate, tuning, decaySeconds, check, firstNeeded, startOffset).run();
    }
    else if (type == 7)
    {
        applyPingPongEcho (buffer, bpm, sampleRate, check);

        if (hasStopped (check))
            return;

        // buffer += 0.35 x its reverb, a block at a time through a small copy.
        ReverbEngine engine;
        const int n = buffer.getNumSamples();
        const int skipped = prepareSkippingRun (engine, n, sampleRate, tuning, decaySeconds, firstNeeded, startOffset);
        juce::AudioBuffer<float> wet (2, engineBlock);

        for (int start = skipped; start < n; start += engineBlock)
        {
            const int count = std::min (engineBlock, n - start);

            for (int c = 0; c < 2; ++c)
                wet.copyFrom (c, 0, buffer, c, start, count);

            if (! runEngineOver (engine, wet.getWritePointer (0), wet.getWritePointer (1), 0, count, check))
                return;

            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (c) + start, wet.getReadPointer (c), 0.35f, count);
        }
    }
    else
    {
        runReverbEngine (buffer, sampleRate, tuning, decaySeconds, check, firstNeeded, startOffset);
    }
}

} // namespace vesperon
