#include "SwellModules.h"

#include "BufferHelpers.h"
#include "DspMath.h"

#include <array>
#include <cfenv>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace vesperon
{

namespace
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    // Per-sample values shared by every channel are worked out this many at a time, into
    // scratch on the stack that stays in the cache: no buffer the length of the swell.
    constexpr int scratchLength = 2048;

    double percent (float value) noexcept
    {
        return clampTo ((double) value, 0.0, 100.0) / 100.0;
    }

    // The modules work on a buffer of some of the swell's channels: all of them, or the one
    // channel of a thread. `first` is the swell's index of its channel 0, which decides the
    // side of the stereo modulation and which channels the sweep filters.
    struct Channels
    {
        juce::AudioBuffer<float>& buffer;
        int first;

        int count() const noexcept { return buffer.getNumChannels(); }
        int length() const noexcept { return buffer.getNumSamples(); }
        float* operator[] (int c) const noexcept { return buffer.getWritePointer (c); }
    };

    // Runs body (first, count) over [from, to) in runs of at most scratchLength.
    template <typename Body>
    void inScratchRuns (long long from, long long to, Body&& body)
    {
        for (auto first = from; first < to; first += scratchLength)
            body ((int) first, (int) std::min ((long long) scratchLength, to - first));
    }

    void multiplyBy (const Channels& channels, const float* gains, int first, int count) noexcept
    {
        for (int c = 0; c < channels.count(); ++c)
            juce::FloatVectorOperations::multiply (channels[c] + first, gains, count);
    }

    // The per-sample arithmetic of the riser, the swell curve and the saturation, as plain
    // loops over one piece that vectorise.

    // rate[k] = 2^((1 - x^p) * semitones) at x = (first + k) / denominator.
    VESPERON_WIDE_VECTORS
    void riserRates (double* rate, int first, int count, double denominator, double p, double semitones) noexcept
    {
        if (p == 1.0)   // curve 50 %: a plain ramp
            for (int k = 0; k < count; ++k)
                rate[k] = exp2Fast ((1.0 - (double) (first + k) / denominator) * semitones);
        else
            for (int k = 0; k < count; ++k)
                rate[k] = exp2Fast ((1.0 - powUnit ((double) (first + k) / denominator, p)) * semitones);
    }

    // g[k] = x^exponent at x = (first + k) / denominator.
    VESPERON_WIDE_VECTORS
    void powerGains (double* g, int first, int count, double denominator, double exponent) noexcept
    {
        for (int k = 0; k < count; ++k)
            g[k] = powUnit ((double) (first + k) / denominator, exponent);
    }

    VESPERON_WIDE_VECTORS
    void bloomGains (double* g, int first, int count, double denominator, double exponent) noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            const double x = (double) (first + k) / denominator;
            const double x2 = x * x, x4 = x2 * x2;
            g[k] = 0.75 * (1.0 - powUnit (1.0 - x, exponent)) + 0.25 * (x4 * x4);
        }
    }

    VESPERON_WIDE_VECTORS
    void saturate (float* data, int count, float t, float m, float norm) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const float x = data[i];
            data[i] = x + m * (tanhFast (t * x) * norm - x);
        }
    }

    //==============================================================================
    // The riser reads position e(i) for sample i, from the end backwards: e starts on the
    // last sample and falls by one rate per sample. It never falls behind i (a rate is at
    // most 1), so the swell is read and written in place, from the start forwards. The
    // subtractions run from the end, so they are run twice: once to keep e where each
    // run of positions begins, then run by run to make the positions and read them.
    struct Riser
    {
        int n;
        double p, semitones;

        static bool acts (int n, float pitch) noexcept { return n >= 2 && pitch <= -0.01f; }

        void rates (double* rate, int first, int count) const noexcept
        {
            riserRates (rate, first, count, (double) (n - 1), p, semitones);
        }

        // e before each run's last sample is taken; empty when called off.
        std::vector<double> runTops (CancelCheck* check) const
        {
            const int runs = (n + scratchLength - 1) / scratchLength;
            std::vector<double> tops ((size_t) runs);
            double rate[scratchLength];
            double e = (double) (n - 1);

            for (int r = runs - 1; r >= 0; --r)
            {
                const int first = r * scratchLength;
                const int count = std::min (n - first, scratchLength);

                if (cancelledBefore (check, count))
                    return {};

                workDone (check, count);
                tops[(size_t) r] = e;
                rates (rate, first, count);

                for (int k = count - 1; k >= 0; --k)
                    e -= rate[k];
            }

            return tops;
        }

        void apply (const Channels& channels, const std::vector<double>& tops, CancelCheck* check) const noexcept
        {
            double position[scratchLength];

            for (int r = 0; r < (int) tops.size(); ++r)
            {
                const int first = r * scratchLength;
                const int count = std::min (n - first, scratchLength);

                if (cancelledBefore (check, (long long) count * channels.count()))
                    return;

                workDone (check, (long long) count * channels.count());

                // The rates first, into the positions they make way for.
                rates (position, first, count);
                double e = tops[(size_t) r];

                for (int k = count - 1; k >= 0; --k)
                {
                    const double rate = position[k];
                    position[k] = std::max (e, 0.0);
                    e -= rate;
                }

                for (int c = 0; c < channels.count(); ++c)
                {
                    float* const data = channels[c];

                    for (int k = 0; k < count; ++k)
                    {
                        const double pos = position[k];
                        const int i = (int) pos;
                        const float a = data[i];
                        const float b = data[std::min (i + 1, n - 1)];
                        data[first + k] = (float) ((double) a + (double) (b - a) * (pos - (double) i));
                    }
                }
            }
        }
    };

    Riser makeRiser (int n, float pitch, float curve) noexcept
    {
        return { n, curveExponent (curve), (double) pitch / 12.0 };
    }

    //==============================================================================
    void swellCurve (const Channels& channels, int curve, float shape, double sampleRate, CancelCheck* check)
    {
        const int n = channels.length();
        const double c = percent (shape);
        const double denominator = (double) std::max (n - 1, 1);
        const int fade = std::max (1, (int) (0.005 * sampleRate));
        const int which = clampTo (curve, 0, 3);

        const double buildExponent = 3.0 * std::pow (c, 1.585);
        const double evenExponent = 1.2 * c + 0.4;
        const double rushExponent = 8.0 * c + 2.0;
        const double bloomExponent = 3.0 * c + 1.5;

        forEachPiece (n, std::max (1, channels.count()), check, [&] (long long from, long long to)
        {
            inScratchRuns (from, to, [&] (int first, int count)
            {
                double g[scratchLength];

                switch (which)
                {
                    case 0:
                        if (buildExponent <= 0.0001)
                            std::fill (g, g + count, 1.0);
                        else
                            powerGains (g, first, count, denominator, buildExponent);
                        break;

                    case 1:  powerGains (g, first, count, denominator, evenExponent); break;
                    case 2:  powerGains (g, first, count, denominator, rushExponent); break;
                    default: bloomGains (g, first, count, denominator, bloomExponent); break;
                }

                for (int i = first; i < std::min (first + count, fade); ++i)
                    g[i - first] *= (double) i / (double) fade;

                for (int ch = 0; ch < channels.count(); ++ch)
                {
                    float* const data = channels[ch] + first;

                    for (int k = 0; k < count; ++k)
                        data[k] *= (float) g[k];
                }
            });
        });
    }

    void saturation (const Channels& channels, float drive, float mix, CancelCheck* check) noexcept
    {
        const double d = percent (drive);
        const float t = (float) (1.0 + 24.0 * d * d);
        const float m = (float) percent (mix);
        const float norm = 1.0f / std::tanh (t);

        for (int c = 0; c < channels.count(); ++c)
        {
            float* const data = channels[c];

            if (! forEachPiece (channels.length(), 1, check, [&] (long long from, long long to)
                {
                    saturate (data + from, (int) (to - from), t, m, norm);
                }))
                return;
        }
    }

    // Only the first two channels of the swell are swept.
    void filterSweep (const Channels& channels, float from, float curve, double sampleRate, CancelCheck* check) noexcept
    {
        const int n = channels.length();
        const double p = curveExponent (curve);
        const double top = std::min (0.45 * sampleRate, 20000.0);
        const double f0 = from < 20.0f ? 20.0 : std::min ((double) from, top);
        const double denominator = (double) std::max (n - 1, 1);
        const int count = clampTo (2 - channels.first, 0, channels.count());

        std::array<SvfStage, 2> stages;

        for (auto& stage : stages)
            stage.k = (float) (1.0 / 0.9);

        // The cutoff moves every 16 samples.
        forEachPiece (n, count, check, [&] (long long begin, long long end)
        {
            for (auto i = (int) begin; i < (int) end;)
            {
                if ((i & 15) == 0)
                {
                    // x^1 is x itself, which the library's pow returns too (curve 50 %).
                    const double x = (double) i / denominator;
                    const double fc = f0 * std::pow (top / f0, p == 1.0 ? x : std::pow (x, p));
                    const double cutoff = fc < 10.0 ? 10.0 : std::min (fc, 0.45 * sampleRate);
                    const double g = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);

                    for (auto& stage : stages)
                        stage.setG (g);
                }

                const int stop = std::min ((int) end, (i | 15) + 1);

                for (int c = 0; c < count; ++c)
                {
                    float* const data = channels[c];
                    SvfStage stage = stages[(size_t) c];

                    for (int j = i; j < stop; ++j)
                        data[j] = stage.tick (data[j]).lowPass;

                    stages[(size_t) c] = stage;
                }

                i = stop;
            }
        });
    }

    void modulation (const Channels& channels, float rate, float depth, double sampleRate, CancelCheck* check)
    {
        const int n = channels.length();
        const double base = 0.008 * sampleRate;
        const double swing = 0.006 * sampleRate * percent (depth);

        int ringSize = 1;

        while (ringSize <= (int) (base + swing) + 3)
            ringSize <<= 1;

        const int mask = ringSize - 1;
        std::vector<float> ring ((size_t) ringSize);
        const double cyclesPerSample = (double) rate / sampleRate;

        for (int c = 0; c < clampTo (2 - channels.first, 0, channels.count()); ++c)
        {
            std::fill (ring.begin(), ring.end(), 0.0f);
            float* const data = channels[c];
            SineSequence lfo (channels.first + c == 0 ? 0.0 : 0.25, cyclesPerSample);   // the right side a quarter cycle on

            if (! forEachPiece (n, 1, check, [&] (long long from, long long to)
                {
                    for (auto j = (int) from; j < (int) to; ++j)
                    {
                        const float x = data[j];
                        ring[(size_t) (j & mask)] = x;

                        const double delay = base + (lfo.next() + 1.0) * swing * 0.5;
                        const double pos = (double) j - delay;
                        const int k = floorToInt (pos);
                        const float a = k < 0 ? 0.0f : ring[(size_t) (k & mask)];
                        const float b = k + 1 < 0 ? 0.0f : ring[(size_t) ((k + 1) & mask)];
                        data[j] = (float) (0.5 * ((double) x + (double) a + (double) (b - a) * (pos - (double) k)));
                    }
                }))
                return;
        }
    }

    void tremolo (const Channels& channels, int rate, float depth, double bpm, double sampleRate, CancelCheck* check) noexcept
    {
        double beats = 0.25;

        switch (rate)
        {
            case 0: beats = 1.0; break;
            case 1: beats = 0.5; break;
            case 2: beats = 0.25; break;
            case 3: beats = 0.125; break;
            case 4: beats = 1.0 / 3.0; break;
            case 5: beats = 1.0 / 6.0; break;
            default: break;
        }

        const int n = channels.length();
        const double period = beats * 60.0 / std::max (bpm, 20.0) * sampleRate;
        const double amount = percent (depth);

        if (! (period > 0.0) || ! std::isfinite (period))
            return;

        auto gainFor = [amount] (double cosine) noexcept { return (float) (1.0 - amount * (0.5 - 0.5 * cosine)); };

        // cos (2 pi (n - 1 - i) / P), counted back from the swell's end.
        const bool shortPeriod = period < 1.0;
        SineSequence cosine (shortPeriod ? 0.0 : (double) (n - 1) / period + 0.25, shortPeriod ? 0.0 : -1.0 / period);

        forEachPiece (n, channels.count(), check, [&] (long long from, long long to)
        {
            inScratchRuns (from, to, [&] (int first, int count)
            {
                float g[scratchLength];

                if (shortPeriod)
                {
                    // An absurdly short period: taking the fraction first keeps the cosine's
                    // argument from overflowing.
                    for (int k = 0; k < count; ++k)
                        g[k] = gainFor (std::cos (twoPi * std::fmod ((double) (n - 1 - (first + k)), period) / period));
                }
                else
                {
                    for (int k = 0; k < count; ++k)
                        g[k] = gainFor (cosine.next());
                }

                multiplyBy (channels, g, first, count);
            });
        });
    }

    void gate (const Channels& channels, int pattern, int rate, double bpm, double sampleRate, CancelCheck* check) noexcept
    {
        const double beats = rate == 0 ? 0.5 : (rate == 2 ? 0.125 : 0.25);
        const double stepLength = std::max (8.0, beats * 60.0 / std::max (bpm, 20.0) * sampleRate);
        const int bits = clampTo (pattern, 0, 65535);
        const int n = channels.length();

        // The step that sample n - 1 - m lies in, counted back from the phrase; it never
        // falls as m grows, so each step is one run of samples.
        auto stepAt = [stepLength] (int m) { return (juce::int64) std::floor ((double) m / stepLength); };
        auto targetOf = [bits] (juce::int64 step) { return (float) ((bits >> (15 - (int) (step % 16))) & 1); };

        // The first m of the step that m lies in.
        auto stepStart = [&] (int m)
        {
            const auto step = stepAt (m);
            auto start = (int) clampTo ((double) step * stepLength, 0.0, (double) m);

            while (start > 0 && stepAt (start - 1) == step)
                --start;

            while (stepAt (start) != step)
                ++start;

            return start;
        };

        const float slew = (float) (1.0 / std::max (0.002 * sampleRate, 1.0));
        float g = n > 0 ? targetOf (stepAt (n - 1)) : 0.0f;

        forEachPiece (n, channels.count(), check, [&] (long long from, long long to)
        {
            for (auto i = (int) from; i < (int) to;)
            {
                const int m = n - 1 - i;
                const float target = targetOf (stepAt (m));
                const int end = std::min ((int) to, n - stepStart (m));

                // The gain slews to the step's target, then stays on it exactly.
                for (; i < end && g != target; ++i)
                {
                    g += clampTo (target - g, -slew, slew);

                    for (int c = 0; c < channels.count(); ++c)
                        channels[c][i] *= g;
                }

                if (i < end)
                    for (int c = 0; c < channels.count(); ++c)
                        juce::FloatVectorOperations::multiply (channels[c] + i, g, end - i);

                i = end;
            }
        });
    }

    //==============================================================================
    int freezeBlockLength (double sampleRate) noexcept { return std::max (16, (int) (0.03 * sampleRate)); }
    int freezeBlockCount (int n, int block) noexcept { return std::max (1, (n + block - 1) / block); }

    // Adds the squares of each block's samples to its sum, channel after channel, as one
    // running sum per block takes them; four blocks at a time where they are whole, as four
    // chains of additions the processor can overlap.
    bool addBlockSquares (std::vector<double>& sums, const Channels& channels, int block, CancelCheck* check) noexcept
    {
        const int n = channels.length();
        const int numBlocks = (int) sums.size();
        constexpr int together = 4;

        for (int k = 0; k < numBlocks; k += together)
        {
            const int start = k * block;

            if (k + together <= numBlocks && start + together * block <= n && together * block <= maxWorkBetweenCancelChecks)
            {
                for (int c = 0; c < channels.count(); ++c)
                {
                    if (cancelledBefore (check, together * block))
                        return false;

                    workDone (check, together * block);
                    const float* const data = channels[c] + start;
                    double s[together] { sums[(size_t) k], sums[(size_t) k + 1], sums[(size_t) k + 2], sums[(size_t) k + 3] };

                    for (int i = 0; i < block; ++i)
                        for (int j = 0; j < together; ++j)
                        {
                            const auto x = (double) data[j * block + i];
                            s[j] += x * x;
                        }

                    for (int j = 0; j < together; ++j)
                        sums[(size_t) (k + j)] = s[j];
                }

                continue;
            }

            for (int j = k; j < std::min (numBlocks, k + together); ++j)
            {
                const int first = j * block;
                const int count = std::max (0, std::min (block, n - first));

                for (int c = 0; c < channels.count(); ++c)
                {
                    if (cancelledBefore (check, count))
                        return false;

                    workDone (check, count);
                    const float* const data = channels[c];
                    double s = sums[(size_t) j];

                    for (int i = first; i < first + count; ++i)
                        s += (double) data[i] * (double) data[i];

                    sums[(size_t) j] = s;
                }
            }
        }

        return true;
    }

    FreezeEnvelope freezeFromSums (const std::vector<double>& sums, int n, int block, int channels, float hold)
    {
        const int numBlocks = (int) sums.size();
        std::vector<double> rms ((size_t) numBlocks);

        for (int k = 0; k < numBlocks; ++k)
        {
            const int count = std::max (0, std::min (block, n - k * block));
            rms[(size_t) k] = std::sqrt (sums[(size_t) k] / (double) std::max (1, count * channels));
        }

        double atPhrase = 0.0;

        for (int k = std::max (0, numBlocks - 4); k < numBlocks; ++k)
            atPhrase = std::max (atPhrase, rms[(size_t) k]);

        const double share = percent (hold);
        FreezeEnvelope envelope { n, block, std::vector<double> ((size_t) numBlocks) };

        for (int k = 0; k < numBlocks; ++k)
        {
            const double ramp = std::min (1.0, (((double) k + 0.5) / (double) numBlocks) / 0.15);
            envelope.gains[(size_t) k] = clampTo (ramp * share * atPhrase / std::max (rms[(size_t) k], 0.000001), 1.0, 16.0);
        }

        return envelope;
    }

    FreezeEnvelope measureFreeze (const Channels& channels, float hold, double sampleRate, CancelCheck* check)
    {
        const int n = channels.length();
        const int block = freezeBlockLength (sampleRate);
        std::vector<double> sums ((size_t) freezeBlockCount (n, block), 0.0);

        if (! addBlockSquares (sums, channels, block, check))
            return {};

        return freezeFromSums (sums, n, block, channels.count(), hold);
    }

    // The gain at sample first + k: a straight line between block centres, which sit half
    // a block in (half a sample off a whole index whenever the block length is odd).
    VESPERON_WIDE_VECTORS
    void freezeGains (float* g, int first, int count, const double* gains, int block, int numBlocks) noexcept
    {
        const double half = (double) block / 2.0;
        const double last = (double) (numBlocks - 1);

        for (int k = 0; k < count; ++k)
        {
            const double u = clampTo (((double) (first + k) - half) / (double) block, 0.0, last);
            const int b = (int) u;
            const double a = gains[b];
            const double next = gains[std::min (b + 1, numBlocks - 1)];
            g[k] = (float) (a + (next - a) * (u - (double) b));
        }
    }

    void freeze (const Channels& channels, const FreezeEnvelope& envelope, CancelCheck* check) noexcept
    {
        if (envelope.empty())
            return;

        forEachPiece (std::min (channels.length(), envelope.length), channels.count(), check, [&] (long long from, long long to)
        {
            inScratchRuns (from, to, [&] (int first, int count)
            {
                float g[scratchLength];
                freezeGains (g, first, count, envelope.gains.data(), envelope.block, (int) envelope.gains.size());
                multiplyBy (channels, g, first, count);
            });
        });
    }

    //==============================================================================
    // What the two threads of a stereo chain hand each other; each value is posted once,
    // under the mutex, and only read once posted.
    struct Meeting
    {
        std::mutex mutex;
        std::condition_variable changed;
        CancelFlag abandon { false };   // the left thread calls the right one off through it
        bool gone[2] {};

        std::vector<double> riserTops;   // from the left
        bool riserTopsPosted = false;
        float peaks[2] {};
        bool peakPosted[2] {};
        std::vector<double> freezeSums;   // the left channel's part, from the left
        bool freezeSumsPosted = false;
        FreezeEnvelope envelope;   // from the right, made from both channels
        bool envelopePosted = false;

        template <typename Write>
        void post (Write&& write)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                write();
            }

            changed.notify_all();
        }

        // Waits until ready() holds; false when it never will: the other side has gone
        // without posting it, or this side is called off.
        template <typename Ready>
        bool await (int side, const CancelCheck& check, Ready&& ready)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [&] { return ready() || gone[1 - side] || check.flagRaised(); });
            return ready();
        }

        // However a side leaves, it says so, so the other never waits for it in vain.
        void leave (int side, bool callOff)
        {
            post ([&]
            {
                gone[side] = true;

                if (callOff)
                    abandon.store (true);
            });
        }
    };

    // The module chain as one thread runs it: over every channel (no meeting), or over one
    // channel of a stereo swell, meeting the other channel's thread for the shared values.
    class Chain
    {
    public:
        Chain (juce::AudioBuffer<float>& buffer, int firstChannel, const RenderSettings& settings, CancelCheck& checkToUse,
               Meeting* meetingToUse) noexcept
            : channels { buffer, firstChannel }, s (settings), check (checkToUse), meeting (meetingToUse), side (firstChannel)
        {
        }

        // True when every module has run.
        bool run()
        {
            const double sr = s.sampleRate;
            bool freezeApplied = false;

            for (const int id : s.moduleOrder)
            {
                if (cancelled (&check))
                    return false;

                switch (id)
                {
                    case 0:
                        if (s.riserOn && ! riser())
                            return false;

                        swellCurve (channels, s.curve, s.shape, sr, &check);

                        if (! normalise())
                            return false;

                        // What the freeze holds up is measured here, unless it has already run.
                        if (s.freezeOn && ! freezeApplied && ! measureFreeze())
                            return false;
                        break;

                    case 1: if (s.satOn) saturation (channels, s.satDrive, s.satMix, &check); break;
                    case 2: if (s.sweepOn) filterSweep (channels, s.sweepFrom, s.sweepCurve, sr, &check); break;
                    case 3: if (s.modOn) modulation (channels, s.modRate, s.modDepth, sr, &check); break;
                    case 4: if (s.tremOn) tremolo (channels, s.tremRate, s.tremDepth, s.bpm, sr, &check); break;
                    case 5: if (s.gateOn) gate (channels, s.gatePattern, s.gateRate, s.bpm, sr, &check); break;

                    case 6:
                        if (s.freezeOn)
                        {
                            if (! measured && ! measureFreeze())
                                return false;

                            const auto* gains = envelopeInHand();

                            if (gains == nullptr)
                                return false;

                            freeze (channels, *gains, &check);
                            freezeApplied = true;
                        }
                        break;

                    default: break;
                }
            }

            return ! check.hasStopped();
        }

    private:
        Channels channels;
        const RenderSettings& s;
        CancelCheck& check;
        Meeting* const meeting;
        const int side;
        FreezeEnvelope envelope;   // on one thread
        bool measured = false;

        bool riser()
        {
            const int n = channels.length();

            if (! Riser::acts (n, s.riserPitch))
                return true;

            const auto rise = makeRiser (n, s.riserPitch, s.riserCurve);

            if (meeting == nullptr)
            {
                const auto tops = rise.runTops (&check);
                rise.apply (channels, tops, &check);
                return true;
            }

            // The subtractions are one chain, run once, on the left.
            if (side == 0)
            {
                auto tops = rise.runTops (&check);

                if (tops.empty())
                    return false;

                meeting->post ([&] { meeting->riserTops = std::move (tops); meeting->riserTopsPosted = true; });
            }
            else if (! meeting->await (side, check, [this] { return meeting->riserTopsPosted; }))
            {
                return false;
            }

            rise.apply (channels, meeting->riserTops, &check);
            return true;
        }

        // To 0.9 of the peak over both channels, as normaliseToPeak takes it.
        bool normalise()
        {
            float peak = peakLevel (channels.buffer);

            if (meeting != nullptr)
            {
                meeting->post ([&] { meeting->peaks[side] = peak; meeting->peakPosted[side] = true; });

                if (! meeting->await (side, check, [this] { return meeting->peakPosted[1 - side]; }))
                    return false;

                peak = std::max (meeting->peaks[0], meeting->peaks[1]);
            }

            if (peak > 1.0e-7f)
                applyGain (channels.buffer, 0.9f / peak);

            return true;
        }

        // A block's sum runs over the left channel, then on over the right, so the left
        // thread hands its sums to the right one, which makes the envelope for both.
        bool measureFreeze()
        {
            measured = true;

            if (meeting == nullptr)
            {
                envelope = vesperon::measureFreeze (channels, s.freezeHold, s.sampleRate, &check);
                return ! envelope.empty();
            }

            const int n = channels.length();
            const int block = freezeBlockLength (s.sampleRate);

            if (side == 0)
            {
                std::vector<double> sums ((size_t) freezeBlockCount (n, block), 0.0);

                if (! addBlockSquares (sums, channels, block, &check))
                    return false;

                meeting->post ([&] { meeting->freezeSums = std::move (sums); meeting->freezeSumsPosted = true; });
                return true;
            }

            if (! meeting->await (side, check, [this] { return meeting->freezeSumsPosted; })
                || ! addBlockSquares (meeting->freezeSums, channels, block, &check))
                return false;

            auto made = freezeFromSums (meeting->freezeSums, n, block, 2, s.freezeHold);
            meeting->post ([&] { meeting->envelope = std::move (made); meeting->envelopePosted = true; });
            return true;
        }

        const FreezeEnvelope* envelopeInHand()
        {
            if (meeting == nullptr)
                return &envelope;

            if (side == 0 && ! meeting->await (side, check, [this] { return meeting->envelopePosted; }))
                return nullptr;

            return &meeting->envelope;
        }
    };

    // A second thread pays for itself only when the chain has more to do than the curve.
    constexpr int leastSamplesForTwoThreads = 4096;

    bool worthTwoThreads (const juce::AudioBuffer<float>& swell, const RenderSettings& s) noexcept
    {
        return swell.getNumSamples() >= leastSamplesForTwoThreads
            && (s.riserOn || s.satOn || s.sweepOn || s.modOn || s.tremOn || s.gateOn || s.freezeOn);
    }
}

//==============================================================================
double curveExponent (double x) noexcept
{
    return std::pow (2.0, (clampTo (x, 0.0, 100.0) - 50.0) / 25.0);
}

void applyPitchRiser (juce::AudioBuffer<float>& swell, float pitch, float curve, CancelCheck* check)
{
    const int n = swell.getNumSamples();

    if (! Riser::acts (n, pitch))
        return;

    const auto rise = makeRiser (n, pitch, curve);
    const auto tops = rise.runTops (check);
    rise.apply ({ swell, 0 }, tops, check);
}

void applySwellCurve (juce::AudioBuffer<float>& swell, int curve, float shape, double sampleRate, CancelCheck* check)
{
    swellCurve ({ swell, 0 }, curve, shape, sampleRate, check);
}

void applySaturation (juce::AudioBuffer<float>& swell, float drive, float mix, CancelCheck* check) noexcept
{
    saturation ({ swell, 0 }, drive, mix, check);
}

void applyFilterSweep (juce::AudioBuffer<float>& swell, float from, float curve, double sampleRate, CancelCheck* check) noexcept
{
    filterSweep ({ swell, 0 }, from, curve, sampleRate, check);
}

void applyModulation (juce::AudioBuffer<float>& swell, float rate, float depth, double sampleRate, CancelCheck* check)
{
    modulation ({ swell, 0 }, rate, depth, sampleRate, check);
}

void applyTremolo (juce::AudioBuffer<float>& swell, int rate, float depth, double bpm, double sampleRate,
                   CancelCheck* check) noexcept
{
    tremolo ({ swell, 0 }, rate, depth, bpm, sampleRate, check);
}

void applyGate (juce::AudioBuffer<float>& swell, int pattern, int rate, double bpm, double sampleRate,
               CancelCheck* check) noexcept
{
    gate ({ swell, 0 }, pattern, rate, bpm, sampleRate, check);
}

FreezeEnvelope computeFreezeEnvelope (const juce::AudioBuffer<float>& swell, float hold, double sampleRate, CancelCheck* check)
{
    // Only read: the buffer refers to the swell's channels and writes nothing.
    juce::AudioBuffer<float> view (const_cast<float* const*> (swell.getArrayOfReadPointers()), swell.getNumChannels(),
                                   swell.getNumSamples());
    return measureFreeze ({ view, 0 }, hold, sampleRate, check);
}

void applyFreezeEnvelope (juce::AudioBuffer<float>& swell, const FreezeEnvelope& envelope, CancelCheck* check) noexcept
{
    freeze ({ swell, 0 }, envelope, check);
}

void applySwellModules (juce::AudioBuffer<float>& swell, const RenderSettings& s, CancelCheck& check)
{
    // The second thread rounds as this one does (denormals flushed or not), or there is none.
    std::fenv_t floatingPoint;

    if (swell.getNumChannels() == 2 && check.helperThreadsAllowed() && worthTwoThreads (swell, s)
        && std::fegetenv (&floatingPoint) == 0)
    {
        // Each thread has a buffer of its own over its channel: a juce::AudioBuffer marks
        // itself not clear whenever a write pointer is taken, which two threads must not
        // do to one buffer.
        float* const* data = swell.getArrayOfWritePointers();
        juce::AudioBuffer<float> left (data, 1, swell.getNumSamples()), right (data + 1, 1, swell.getNumSamples());
        Meeting meeting;
        CancelCheck rightCheck = check.forOtherThread (&meeting.abandon);
        bool rightFailed = false;
        std::thread rightThread;

        try
        {
            rightThread = std::thread ([&]
            {
                std::fesetenv (&floatingPoint);

                try
                {
                    Chain (right, 1, s, rightCheck, &meeting).run();
                }
                catch (...)
                {
                    rightFailed = true;
                }

                meeting.leave (1, false);
            });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: both channels on this one, below.
        }

        if (rightThread.joinable())
        {
            bool complete = false;

            try
            {
                complete = Chain (left, 0, s, check, &meeting).run();
            }
            catch (...)
            {
                meeting.leave (0, true);
                rightThread.join();
                throw;
            }

            meeting.leave (0, ! complete);
            rightThread.join();
            check.absorb (rightCheck);

            if (rightFailed)
                throw std::bad_alloc();

            return;
        }
    }

    Chain (swell, 0, s, check, nullptr).run();
}

} // namespace vesperon
