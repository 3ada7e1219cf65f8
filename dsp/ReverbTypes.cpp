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

    // Two channels of a layer's signal in a ring of fixed power-of-two size, addressed by
    // absolute position: a position keeps its slot until the ring comes round to it again.
    class StereoRing
    {
    public:
        // Left uninitialised: every slot is cleared before its first grain.
        explicit StereoRing (int minimumSize)
            : size (powerOfTwoAtLeast (minimumSize)), data (2 * (size_t) size)
        {
        }

        // Plain pointers, no buffer object: three threads use the ring at once.
        float* at (int channel, juce::int64 position) noexcept
        {
            return data.data() + (size_t) channel * (size_t) size + (size_t) (position & (size - 1));
        }

        // Positions from here on that lie in one piece before the ring wraps, at most count.
        int run (juce::int64 position, juce::int64 count) const noexcept
        {
            return (int) std::min (count, (juce::int64) size - (position & (size - 1)));
        }

        void clear (juce::int64 from, juce::int64 to) noexcept
        {
            while (from < to)
            {
                const int piece = run (from, to - from);

                for (int c = 0; c < 2; ++c)
                    std::fill (at (c, from), at (c, from) + piece, 0.0f);

                from += piece;
            }
        }

        const int size;

    private:
        static int powerOfTwoAtLeast (int x) noexcept
        {
            int p = 1;

            while (p < x)
                p <<= 1;

            return p;
        }

        RenderMemory data;
    };

    // Where an octave layer reads its grains: the whole buffer, or the ring of the layer below.
    struct GrainSource
    {
        float* channels[2];
        juce::int64 mask;   // all ones for a whole buffer
        juce::int64 size;

        const float* at (int channel, juce::int64 position) const noexcept { return channels[channel] + (position & mask); }

        // Reads at position, position + 2, ... that lie in one piece.
        juce::int64 stridedRun (juce::int64 position) const noexcept { return (size - (position & mask) + 1) / 2; }
    };

    // One grain into a ring, in the pieces where neither the ring nor the source wraps.
    void addGrain (StereoRing& out, const GrainSource& in, juce::int64 s, const float* window, int count) noexcept
    {
        for (int j = 0; j < count;)
        {
            const auto o = s + j, i = s + 2 * (juce::int64) j;
            const auto piece = (int) std::min ((juce::int64) out.run (o, count - j), in.stridedRun (i));

            for (int c = 0; c < 2; ++c)
                addGrain (out.at (c, o), in.at (c, i), window + j, piece);

            j += piece;
        }
    }

    // Shimmer as a stream: the octave-up layers only ever need a few grains of what the
    // layer below produced, so the main reverb and the layers run one behind the other
    // through small rings instead of as whole-buffer copies, and the mix goes straight to
    // where the output is kept. Every engine runs over its whole signal in order and gives
    // the same output however its run is split, and every grain is added once, in order:
    // so the result is the same whatever pace the stages keep, on one thread or on three
    // (the main reverb, the first layer, the second layer and the mix).
    class ShimmerStream
    {
    public:
        // Reads a signal of length samples from source and writes the output of positions
        // from outFrom on to output.
        ShimmerStream (int length, ReverbSource sourceToRead, const ReverbOutput& keptOutput, juce::int64 outFrom,
                       double sampleRate, const ReverbTypeTuning& tuning, float decaySeconds, CancelCheck* cancelCheck,
                       int firstNeeded, juce::int64 startOffset)
            : source (std::move (sourceToRead)), output (keptOutput), outputFrom (outFrom),
              n (length), grain (octaveGrain (sampleRate)), hop (grain / 2),
              window (octaveWindow (grain)), check (cancelCheck),
              main (2 * ringSize()), first (ringSize()), second (ringSize())
        {
            // An octave-up sample reads the input only at or after its own position, so each
            // layer needs its input from one reverb memory earlier than its output.
            const int memory = reverbMemorySamples (decaySeconds, sampleRate);
            const int layer1 = (int) std::max ((juce::int64) 0, (juce::int64) firstNeeded - 2 * (juce::int64) memory);
            const int layer2 = (int) std::max ((juce::int64) 0, (juce::int64) firstNeeded - memory);

            mainDone = prepareSkippingRun (mainEngine, n, sampleRate, tuning, decaySeconds, layer1, startOffset);
            first.start (prepareSkippingRun (first.engine, n, sampleRate, tuning, decaySeconds, layer2, startOffset), n, grain, hop);
            second.start (prepareSkippingRun (second.engine, n, sampleRate, tuning, decaySeconds, firstNeeded, startOffset), n, grain, hop);

            // Before the main reverb starts everything is silent.
            for (juce::int64 index = 0; index < mainDone - outputFrom;)
            {
                const auto piece = output.run (index, mainDone - outputFrom - index);

                for (int c = 0; c < 2; ++c)
                    std::fill (output.at (c, index), output.at (c, index) + piece, 0.0f);

                index += piece;
            }

            mainPublished.store (mainDone);
            mixed = mainDone;
            mixedPublished.store (mixed);
            secondGrainsPublished.store (second.grainsFrom);
        }

        void run()
        {
            if (check != nullptr && check->helperThreadsAllowed() && runWithHelpers())
                return;

            while (mixed < n)
            {
                const auto before = progress();

                if (mainDone < n && ! mainStep (check))
                    return;

                if (! firstStep (check) || ! secondStep (check))
                    return;

                mixStep();

                // Cannot happen with rings this size; a stall must not hang the render thread.
                if (progress() == before)
                {
                    jassertfalse;
                    return;
                }
            }
        }

    private:
        struct Layer
        {
            explicit Layer (int size) : ring (size) {}

            // Grains whose output lies wholly before the layer's silent start are not made;
            // the layer is silent before its first grain.
            void start (juce::int64 silentStart, int length, int grainLength, int grainHop) noexcept
            {
                silentBefore = silentStart;
                grainsFrom = silentStart <= grainLength ? 0 : ((silentStart - grainLength) / grainHop + 1) * grainHop;
                grainsFrom = std::min (grainsFrom, (juce::int64) length);
                begin = clearedTo = grainsFrom;
                reverbed.store (grainsFrom);
            }

            ReverbEngine engine;
            StereoRing ring;
            juce::int64 begin = 0;          // the first position the layer holds; silent before it
            juce::int64 grainsFrom = 0;     // the next grain to add; everything before it is shifted
            juce::int64 clearedTo = 0;      // ring positions set to silence for the grains so far
            juce::int64 silentBefore = 0;   // input older than the layer's reverb memory: left silent
            std::atomic<juce::int64> reverbed { 0 };   // everything before it is final
        };

        // Every stage goes on in steps of this many samples: small enough that what one
        // step leaves is still in the cache when the next stage reads it.
        static constexpr int stepSamples = 4096;

        // Room for several steps of the stage before plus the few grains a layer reads
        // ahead and lags behind, so no stage waits for space while the next one can go on.
        int ringSize() const noexcept { return 3 * stepSamples + 4 * grain; }

        // How far each stage has come, as a number that moves whenever the stage does.
        juce::int64 firstProgress() const noexcept { return first.grainsFrom + first.reverbed.load(); }
        juce::int64 secondProgress() const noexcept { return second.grainsFrom + second.reverbed.load() + mixed; }
        juce::int64 progress() const noexcept { return mainDone + firstProgress() + secondProgress(); }

        // The main reverb, as far as its ring has room: the first layer and the mix read it
        // from where the mix has come to.
        bool mainStep (CancelCheck* stepCheck)
        {
            const auto end = std::min ({ (juce::int64) n, mainDone + stepSamples,
                                         mixedPublished.load (std::memory_order_acquire) + main.size });

            while (mainDone < end)
            {
                const int piece = main.run (mainDone, end - mainDone);
                float* const l = main.at (0, mainDone);
                float* const r = main.at (1, mainDone);
                source (l, r, mainDone, piece);

                if (! runEngineOver (mainEngine, l, r, 0, piece, stepCheck))
                    return false;

                mainDone += piece;
                mainPublished.store (mainDone, std::memory_order_release);
            }

            return true;
        }

        bool firstStep (CancelCheck* stepCheck)
        {
            const GrainSource below { { main.at (0, 0), main.at (1, 0) }, main.size - 1, main.size };
            const auto readersFrom = std::min (mixedPublished.load (std::memory_order_acquire),
                                               secondGrainsPublished.load (std::memory_order_acquire));
            return layerStep (first, below, mainPublished.load (std::memory_order_acquire), readersFrom, stepCheck);
        }

        bool secondStep (CancelCheck* stepCheck)
        {
            const GrainSource below { { first.ring.at (0, 0), first.ring.at (1, 0) }, first.ring.size - 1, first.ring.size };

            if (! layerStep (second, below, first.reverbed.load (std::memory_order_acquire), mixed, stepCheck))
                return false;

            secondGrainsPublished.store (second.grainsFrom, std::memory_order_release);
            return true;
        }

        // out = main + 0.55 x first layer + 0.3 x second (each from where it begins), as far
        // as all three are final; positions before the kept output are only passed.
        void mixStep() noexcept
        {
            const auto ready = std::min ({ mainPublished.load (std::memory_order_acquire),
                                           first.reverbed.load (std::memory_order_acquire), second.reverbed.load() });

            while (mixed < ready)
            {
                auto end = ready;

                for (const auto edge : { outputFrom, first.begin, second.begin })
                    if (mixed < edge && edge < end)
                        end = edge;

                if (mixed >= outputFrom)
                    end = mixed + output.run (mixed - outputFrom, end - mixed);

                const int piece = std::min ({ main.run (mixed, end - mixed), first.ring.run (mixed, end - mixed),
                                              second.ring.run (mixed, end - mixed) });

                if (mixed >= outputFrom)
                {
                    for (int c = 0; c < 2; ++c)
                    {
                        auto* out = output.at (c, mixed - outputFrom);
                        juce::FloatVectorOperations::copy (out, main.at (c, mixed), piece);

                        if (mixed >= first.begin)
                            juce::FloatVectorOperations::addWithMultiply (out, first.ring.at (c, mixed), 0.55f, piece);

                        if (mixed >= second.begin)
                            juce::FloatVectorOperations::addWithMultiply (out, second.ring.at (c, mixed), 0.3f, piece);
                    }
                }

                mixed += piece;
            }

            mixedPublished.store (mixed, std::memory_order_release);
        }

        // Adds the grains whose input is final (before inputEnd) and whose output fits in
        // the ring (its readers still need it from readersFrom on), then runs the layer's
        // engine over what they completed.
        bool layerStep (Layer& layer, const GrainSource& input, juce::int64 inputEnd, juce::int64 readersFrom,
                        CancelCheck* stepCheck)
        {
            // A step does a little at a time, so the next stage can take it up while this
            // one goes on (a stage that took all it could would make the two take turns).
            const auto stepEnd = layer.grainsFrom + stepSamples;

            while (layer.grainsFrom < n && layer.grainsFrom < stepEnd)
            {
                const auto s = layer.grainsFrom;
                const int count = grainLength (grain, s, n);
                const auto end = std::min ((juce::int64) n, s + grain);

                if (s + 2 * (juce::int64) count - 1 > inputEnd || end > readersFrom + layer.ring.size)
                    break;

                if (cancelledBefore (stepCheck, 2 * (long long) count))
                    return false;

                if (layer.clearedTo < end)
                {
                    layer.ring.clear (layer.clearedTo, end);
                    layer.clearedTo = end;
                }

                addGrain (layer.ring, input, s, window.data(), count);
                workDone (stepCheck, 2 * (long long) count);
                layer.grainsFrom += hop;
            }

            const auto shifted = std::min ((juce::int64) n, layer.grainsFrom);
            auto reverbed = layer.reverbed.load (std::memory_order_relaxed);

            // The layer's own start is left silent, as if its engine had run from there.
            if (reverbed < layer.silentBefore)
            {
                const auto silentTo = std::min (layer.silentBefore, shifted);
                layer.ring.clear (reverbed, silentTo);
                reverbed = silentTo;
            }

            while (reverbed < shifted)
            {
                const int piece = layer.ring.run (reverbed, shifted - reverbed);

                if (! runEngineOver (layer.engine, layer.ring.at (0, reverbed), layer.ring.at (1, reverbed), 0, piece, stepCheck))
                    return false;

                reverbed += piece;
                layer.reverbed.store (reverbed, std::memory_order_release);
            }

            layer.reverbed.store (reverbed, std::memory_order_release);
            return true;
        }

        // The main reverb on this thread, the first layer on a helper that follows it and
        // the second layer with the mix on another that follows that one. They share the
        // rings and the output without a lock: a stage reads only what the stage before it
        // has published as final, and writes a ring slot only once its readers have
        // published that they are past it. False when no threads could be had (nothing has
        // been done then).
        bool runWithHelpers()
        {
            CancelFlag abandon { false };
            CancelCheck firstCheck = check->forOtherThread (&abandon);
            CancelCheck secondCheck = check->forOtherThread (&abandon);
            std::mutex mutex;
            std::condition_variable changed;
            unsigned long long version = 0;   // moves whenever a stage publishes or stops
            bool go = false;

            auto seen = [&]
            {
                const std::lock_guard<std::mutex> lock (mutex);
                return version;
            };

            auto announce = [&] (bool stop)
            {
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    ++version;

                    if (stop)
                        abandon.store (true);
                }

                changed.notify_all();
            };

            // Waits until anything moves, or the work is called off; false then.
            auto awaitChange = [&] (unsigned long long since, const CancelCheck& stageCheck)
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [&] { return (go && version != since) || stageCheck.flagRaised(); });
                return ! stageCheck.flagRaised();
            };

            // A helper stage: step while it moves on, wait for the others when it cannot.
            // However it leaves, it says so: a stage that stops short calls the others off,
            // or one waiting for it would wait for ever.
            auto helper = [&] (CancelCheck& stageCheck, auto step, auto stageProgress, auto finished)
            {
                const juce::ScopedNoDenormals noDenormals;   // as on the render thread
                bool going = awaitChange (0, stageCheck) && ! cancelled (&stageCheck);

                while (going && ! finished())
                {
                    const auto since = seen();
                    const auto before = stageProgress();

                    if (! step (stageCheck))
                        going = false;
                    else if (stageProgress() != before)
                        announce (false);
                    else
                        going = awaitChange (since, stageCheck);
                }

                announce (! finished());
            };

            std::thread firstThread, secondThread;

            try
            {
                firstThread = std::thread ([&]
                {
                    helper (firstCheck, [this] (CancelCheck& c) { return firstStep (&c); },
                            [this] { return firstProgress(); }, [this] { return first.reverbed.load() >= n; });
                });

                secondThread = std::thread ([&]
                {
                    helper (secondCheck, [this] (CancelCheck& c) { if (! secondStep (&c)) return false; mixStep(); return true; },
                            [this] { return secondProgress(); }, [this] { return mixed >= n; });
                });
            }
            catch (const std::system_error&)
            {
                // Not both to be had: call off the one that started (it has done nothing).
                announce (true);

                if (firstThread.joinable())
                    firstThread.join();

                return false;
            }

            {
                const std::lock_guard<std::mutex> lock (mutex);
                go = true;
                ++version;
            }

            changed.notify_all();

            while (mainDone < n && ! abandon.load())
            {
                const auto since = seen();
                const auto before = mainDone;

                if (! mainStep (check))
                    break;

                if (mainDone != before)
                {
                    announce (false);
                }
                else
                {
                    // The ring is full: wait for the mix to move on.
                    std::unique_lock<std::mutex> lock (mutex);
                    changed.wait (lock, [&] { return version != since || abandon.load() || check->flagRaised(); });
                }
            }

            if (mainDone < n || check->hasStopped())
                announce (true);

            firstThread.join();
            secondThread.join();
            check->absorb (firstCheck);
            check->absorb (secondCheck);
            return true;
        }

        const ReverbSource source;
        const ReverbOutput output;   // plain pointers: the helper threads must not touch a buffer object
        const juce::int64 outputFrom;
        const int n, grain, hop;
        const std::vector<float> window;
        CancelCheck* check;
        ReverbEngine mainEngine;
        StereoRing main;
        juce::int64 mainDone = 0, mixed = 0;
        std::atomic<juce::int64> mainPublished { 0 }, mixedPublished { 0 }, secondGrainsPublished { 0 };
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
        float* const left = buffer.getWritePointer (0);
        float* const right = buffer.getWritePointer (1);

        // In place: the stream reads each position before it writes it.
        auto readBuffer = [left, right] (float* l, float* r, juce::int64 from, int count)
        {
            std::copy (left + from, left + from + count, l);
            std::copy (right + from, right + from + count, r);
        };

        ShimmerStream (buffer.getNumSamples(), readBuffer, ReverbOutput { { left, right } }, 0, sampleRate, tuning, decaySeconds, check,
                       firstNeeded, startOffset).run();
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
        RenderMemory wetMemory (2 * (size_t) engineBlock);
        float* const wetChannels[2] { wetMemory.data(), wetMemory.data() + engineBlock };
        juce::AudioBuffer<float> wet (wetChannels, 2, engineBlock);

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

void applyReverbTypeStreamed (const ReverbSource& source, int n, const ReverbOutput& output, int type,
                              const ReverbTypeTuning& tuning, float decaySeconds, double bpm, double sampleRate,
                              CancelCheck* check, int firstNeeded, juce::int64 startOffset)
{
    const juce::ScopedNoDenormals noDenormals;
    firstNeeded = juce::jlimit (0, n, firstNeeded);

    // count samples of both channels to the kept output from index on.
    auto keep = [&output] (const float* l, const float* r, juce::int64 index, juce::int64 count)
    {
        for (juce::int64 done = 0; done < count;)
        {
            const auto piece = output.run (index + done, count - done);
            std::copy (l + done, l + done + piece, output.at (0, index + done));
            std::copy (r + done, r + done + piece, output.at (1, index + done));
            done += piece;
        }
    };

    if (type == 6)
    {
        ShimmerStream (n, source, output, firstNeeded, sampleRate, tuning, decaySeconds, check, firstNeeded,
                       startOffset).run();
        return;
    }

    if (type == 7)
    {
        // The echoes reach far back: this type holds the whole signal.
        juce::AudioBuffer<float> whole (2, n);
        source (whole.getWritePointer (0), whole.getWritePointer (1), 0, n);
        applyReverbType (whole, type, tuning, decaySeconds, bpm, sampleRate, check, firstNeeded, startOffset);

        if (! hasStopped (check))
            keep (whole.getReadPointer (0) + firstNeeded, whole.getReadPointer (1) + firstNeeded, 0, n - firstNeeded);

        return;
    }

    // One engine run, a block at a time through a small buffer.
    ReverbEngine engine;
    const int skipped = prepareSkippingRun (engine, n, sampleRate, tuning, decaySeconds, firstNeeded, startOffset);
    RenderMemory block (2 * (size_t) engineBlock);
    float* const l = block.data();
    float* const r = block.data() + engineBlock;

    for (juce::int64 start = skipped; start < n; start += engineBlock)
    {
        const int count = (int) std::min ((juce::int64) engineBlock, n - start);
        source (l, r, start, count);

        if (! runEngineOver (engine, l, r, 0, count, check))
            return;

        const auto keptFrom = std::max (start, (juce::int64) firstNeeded);

        if (keptFrom < start + count)
            keep (l + (keptFrom - start), r + (keptFrom - start), keptFrom - firstNeeded, start + count - keptFrom);
    }
}

} // namespace vesperon
