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
    constexpr int scratchLength = 4096;

    double percent (float value) noexcept
    {
        return clampTo ((double) value, 0.0, 100.0) / 100.0;
    }

    // The modules work on a buffer of some of the swell's channels: all of them, or one of
    // them. `first` is the swell's index of its channel 0, which decides the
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

    // SineSequence anchors afresh on the exact sine every this many values, so its stretches
    // can be made apart, each by a sequence that starts where the stretch does.
    constexpr int sineStretch = 1024;

    // Values first .. first + count - 1 of SineSequence (start, step): four stretches at a
    // time, four chains of rotations that the processor overlaps, where one sequence is one
    // chain.
    void sineValues (double* out, double start, double step, long long first, int count) noexcept
    {
        constexpr int together = 4;
        auto sequenceAt = [=] (long long anchored) { return SineSequence (start + (double) anchored * step, step); };
        int done = 0;

        // Up to the first whole stretch, from where that stretch is anchored.
        if (const auto anchored = first / sineStretch * sineStretch; anchored != first)
        {
            auto sequence = sequenceAt (anchored);

            for (auto i = anchored; i < first; ++i)
                sequence.next();

            for (done = 0; done < count && first + done < anchored + sineStretch; ++done)
                out[done] = sequence.next();
        }

        for (; done < count; done += together * sineStretch)
        {
            double* const o = out + done;
            const auto from = first + done;

            if (count - done >= together * sineStretch)
            {
                auto a = sequenceAt (from), b = sequenceAt (from + sineStretch),
                     c = sequenceAt (from + 2 * sineStretch), d = sequenceAt (from + 3 * sineStretch);

                for (int k = 0; k < sineStretch; ++k)
                {
                    o[k] = a.next();
                    o[k + sineStretch] = b.next();
                    o[k + 2 * sineStretch] = c.next();
                    o[k + 3 * sineStretch] = d.next();
                }

                continue;
            }

            for (int lane = 0; lane * sineStretch < count - done; ++lane)
            {
                auto sequence = sequenceAt (from + lane * sineStretch);

                for (int k = lane * sineStretch; k < std::min (count - done, (lane + 1) * sineStretch); ++k)
                    o[k] = sequence.next();
            }
        }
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
    // stretch of positions begins, then stretch by stretch to make the positions and read
    // them; the stretches of a run are independent then, so their chains of subtractions
    // are run side by side.
    struct Riser
    {
        static constexpr int stretch = scratchLength / 4;

        int n;
        double p, semitones;

        static bool acts (int n, float pitch) noexcept { return n >= 2 && pitch <= -0.01f; }

        void rates (double* rate, int first, int count) const noexcept
        {
            riserRates (rate, first, count, (double) (n - 1), p, semitones);
        }

        // e before each stretch's last sample is taken; empty when called off.
        std::vector<double> stretchTops (CancelCheck* check) const
        {
            const int runs = (n + scratchLength - 1) / scratchLength;
            std::vector<double> tops ((size_t) ((n + stretch - 1) / stretch));
            double rate[scratchLength];
            double e = (double) (n - 1);

            for (int r = runs - 1; r >= 0; --r)
            {
                const int first = r * scratchLength;
                const int count = std::min (n - first, scratchLength);

                if (cancelledBefore (check, count))
                    return {};

                workDone (check, count);
                rates (rate, first, count);

                for (int t = (count - 1) / stretch; t >= 0; --t)
                {
                    tops[(size_t) (first / stretch + t)] = e;

                    for (int k = std::min (count, (t + 1) * stretch) - 1; k >= t * stretch; --k)
                        e -= rate[k];
                }
            }

            return tops;
        }

        // Positions from the rates, in place: stretch t of the run starts at e = top[t].
        static void positions (double* position, int count, const double* top) noexcept
        {
            if (count == 4 * stretch)
            {
                double e0 = top[0], e1 = top[1], e2 = top[2], e3 = top[3];

                for (int k = stretch - 1; k >= 0; --k)
                {
                    const double r0 = position[k], r1 = position[k + stretch];
                    const double r2 = position[k + 2 * stretch], r3 = position[k + 3 * stretch];
                    position[k] = std::max (e0, 0.0);
                    position[k + stretch] = std::max (e1, 0.0);
                    position[k + 2 * stretch] = std::max (e2, 0.0);
                    position[k + 3 * stretch] = std::max (e3, 0.0);
                    e0 -= r0;
                    e1 -= r1;
                    e2 -= r2;
                    e3 -= r3;
                }

                return;
            }

            for (int t = 0; t * stretch < count; ++t)
            {
                double e = top[t];

                for (int k = std::min (count, (t + 1) * stretch) - 1; k >= t * stretch; --k)
                {
                    const double rate = position[k];
                    position[k] = std::max (e, 0.0);
                    e -= rate;
                }
            }
        }

        void apply (const Channels& channels, const std::vector<double>& tops, CancelCheck* check) const noexcept
        {
            double position[scratchLength];

            for (int first = 0; first < n && ! tops.empty(); first += scratchLength)
            {
                const int count = std::min (n - first, scratchLength);

                if (cancelledBefore (check, (long long) count * channels.count()))
                    return;

                workDone (check, (long long) count * channels.count());

                // The rates first, into the positions they make way for.
                rates (position, first, count);
                positions (position, count, tops.data() + first / stretch);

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
    // Samples [begin, end) of every channel.
    void swellCurve (const Channels& channels, int curve, float shape, double sampleRate, CancelCheck* check,
                     int begin, int end)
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

        forEachPiece (end - begin, std::max (1, channels.count()), check, [&] (long long from, long long to)
        {
            inScratchRuns (begin + from, begin + to, [&] (int first, int count)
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

                    for (int c = 0; c < count; ++c)
                        stages[(size_t) c].setG (g);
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

            // From here on every delay reads at or after the first sample, where the floor is
            // the truncation and no read falls before the start.
            const int reachBack = (int) std::ceil (base + swing) + 1;

            if (! forEachPiece (n, 1, check, [&] (long long from, long long to)
                {
                    auto j = (int) from;

                    for (; j < std::min ((int) to, reachBack); ++j)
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

                    for (; j < (int) to; ++j)
                    {
                        const float x = data[j];
                        ring[(size_t) (j & mask)] = x;

                        const double delay = base + (lfo.next() + 1.0) * swing * 0.5;
                        const double pos = (double) j - delay;
                        const auto k = (unsigned) pos;
                        const float a = ring[k & (unsigned) mask];
                        const float b = ring[(k + 1) & (unsigned) mask];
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
        const double start = (double) (n - 1) / period + 0.25, step = -1.0 / period;

        forEachPiece (n, channels.count(), check, [&] (long long from, long long to)
        {
            inScratchRuns (from, to, [&] (int first, int count)
            {
                float g[scratchLength];
                double cosine[scratchLength];

                if (shortPeriod)
                {
                    // An absurdly short period: taking the fraction first keeps the cosine's
                    // argument from overflowing.
                    for (int k = 0; k < count; ++k)
                        g[k] = gainFor (std::cos (twoPi * std::fmod ((double) (n - 1 - (first + k)), period) / period));
                }
                else
                {
                    sineValues (cosine, start, step, first, count);

                    for (int k = 0; k < count; ++k)
                        g[k] = gainFor (cosine[k]);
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

    // Adds the squares of the samples of blocks [firstBlock, endBlock) to each block's sum,
    // channel after channel, as one running sum per block takes them; four blocks at a time
    // where they are whole, as four chains of additions the processor can overlap.
    bool addBlockSquares (std::vector<double>& sums, const Channels& channels, int block, int firstBlock, int endBlock,
                          CancelCheck* check) noexcept
    {
        const int n = channels.length();
        constexpr int together = 4;

        for (int k = firstBlock; k < endBlock; k += together)
        {
            const int start = k * block;

            if (k + together <= endBlock && start + together * block <= n && together * block <= maxWorkBetweenCancelChecks)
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

            for (int j = k; j < std::min (endBlock, k + together); ++j)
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

        if (! addBlockSquares (sums, channels, block, 0, (int) sums.size(), check))
            return {};

        return freezeFromSums (sums, n, block, channels.count(), hold);
    }

    // The gain at sample s: a straight line from the centre of the block u (s) lies in to the
    // next centre. Centres sit half a block in, which is half a sample off a whole index
    // whenever the block length is odd (44.1 kHz gives 1323 samples).
    struct FreezeLine
    {
        double half, block, last;

        double u (int s) const noexcept { return clampTo (((double) s - half) / block, 0.0, last); }
    };

    // Samples first .. first + count - 1, all between the same two centres.
    VESPERON_WIDE_VECTORS
    void freezeSegment (float* g, int first, int count, FreezeLine line, int b, double a, double next) noexcept
    {
        for (int k = 0; k < count; ++k)
            g[k] = (float) (a + (next - a) * (line.u (first + k) - (double) b));
    }

    void freezeGains (float* g, int first, int count, const FreezeEnvelope& envelope) noexcept
    {
        const int numBlocks = (int) envelope.gains.size();
        const FreezeLine line { (double) envelope.block / 2.0, (double) envelope.block, (double) (numBlocks - 1) };
        auto blockAt = [&line] (int s) { return (int) line.u (s); };   // never falls as s grows
        const int end = first + count;

        for (int s = first; s < end;)
        {
            const int b = blockAt (s);
            int stop = end;

            if (b < numBlocks - 1)
            {
                // The first sample past the next centre, found with the same arithmetic.
                stop = (int) clampTo (std::ceil ((double) (b + 1) * line.block + line.half), (double) s + 1.0, (double) end);

                while (stop > s + 1 && blockAt (stop - 1) > b)
                    --stop;

                while (stop < end && blockAt (stop) <= b)
                    ++stop;
            }

            freezeSegment (g + (s - first), s, stop - s, line, b, envelope.gains[(size_t) b],
                           envelope.gains[(size_t) std::min (b + 1, numBlocks - 1)]);
            s = stop;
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
                freezeGains (g, first, count, envelope);
                multiplyBy (channels, g, first, count);
            });
        });
    }

    //==============================================================================
    // The peak of samples [begin, end) over every channel, as peakLevel takes it.
    float peakOf (const Channels& channels, int begin, int end) noexcept
    {
        float peak = 0.0f;

        for (int c = 0; c < channels.count(); ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channels[c] + begin, end - begin);
            peak = std::max (peak, juce::jmax (range.getStart(), -range.getStart(), range.getEnd(), -range.getEnd()));
        }

        return peak;
    }

    // What the two threads of a stereo chain hand each other. Both post at the same points of
    // the chain, in the same order, so the n-th post of one side answers the n-th of the
    // other; a post is written under the mutex and never changes after.
    struct Meeting
    {
        struct Post
        {
            float peak = 0.0f;
            std::vector<double> values;
        };

        // A side posts at most six times: the riser's, two meetings and the peak in the
        // curve's slot, and a meeting and the freeze's sums in one slot or the other.
        static constexpr int maxPosts = 8;

        std::mutex mutex;
        std::condition_variable changed;
        CancelFlag abandon { false };   // the left thread calls the right one off through it
        bool gone[2] {};
        int posted[2] {};
        std::array<std::array<Post, maxPosts>, 2> posts;

        // Returns the index of the post.
        int post (int side, Post mine)
        {
            int index = 0;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                index = posted[side];
                jassert (index < maxPosts);
                posts[(size_t) side][(size_t) index] = std::move (mine);
                posted[side] = index + 1;
            }

            changed.notify_all();
            return index;
        }

        // The other side's post of that index, once it is there; nullptr when it never will
        // be: the other side has gone without it, or this side is called off.
        const Post* await (int side, int index, const CancelCheck& check)
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [&] { return posted[1 - side] > index || gone[1 - side] || check.flagRaised(); });
            return posted[1 - side] > index ? &posts[(size_t) (1 - side)][(size_t) index] : nullptr;
        }

        // Posts and waits for the other side's answer.
        const Post* exchange (int side, Post mine, const CancelCheck& check)
        {
            return await (side, post (side, std::move (mine)), check);
        }

        // However a side leaves, it says so, so the other never waits for it in vain.
        void leave (int side, bool callOff)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                gone[side] = true;

                if (callOff)
                    abandon.store (true);
            }

            changed.notify_all();
        }
    };

    // The module chain as one thread runs it: over every channel (no meeting), or as one of
    // two threads of a stereo swell. Those take a channel each where every sample of a
    // channel depends on the channel alone (and on values both work out alike), and a share
    // of the time, over both channels, where the gains are a costly function of time alone
    // (the swell curve) or the shared value is taken over both channels (the peak, the
    // freeze's block levels); they meet wherever the one changes to the other.
    class Chain
    {
    public:
        Chain (juce::AudioBuffer<float>& ownChannels, int firstChannel, juce::AudioBuffer<float>& allChannels,
               const RenderSettings& settings, CancelCheck& checkToUse, Meeting* meetingToUse) noexcept
            : channels { ownChannels, firstChannel }, all { allChannels, 0 }, s (settings), check (checkToUse),
              meeting (meetingToUse), side (firstChannel),
              block (freezeBlockLength (settings.sampleRate)), numBlocks (freezeBlockCount (ownChannels.getNumSamples(), block))
        {
            // The share of the time: whole freeze blocks, so each thread measures what it wrote.
            const int n = channels.length();
            const int half = std::min (n, numBlocks / 2 * block);
            timeFrom = meeting == nullptr || side == 0 ? 0 : half;
            timeTo = meeting == nullptr || side == 1 ? n : half;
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
                        // What the freeze holds up is measured here, unless it has already run.
                        if ((s.riserOn && ! riser()) || ! curveAndNormalise (s.freezeOn && ! freezeApplied))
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
                            if (envelope.empty() && ! (meetBeforeTimeShare() && measureFreeze()))
                                return false;

                            freeze (channels, envelope, &check);
                            freezeApplied = true;
                        }
                        break;

                    default: break;
                }
            }

            return ! check.hasStopped();
        }

    private:
        Channels channels, all;
        const RenderSettings& s;
        CancelCheck& check;
        Meeting* const meeting;
        const int side, block, numBlocks;
        int timeFrom = 0, timeTo = 0;
        FreezeEnvelope envelope;

        // Both threads have finished with their channels before either works on its share
        // of the time (and the other way round).
        bool meetBeforeTimeShare()
        {
            return meeting == nullptr || meeting->exchange (side, {}, check) != nullptr;
        }

        bool riser()
        {
            const int n = channels.length();

            if (! Riser::acts (n, s.riserPitch))
                return true;

            const auto rise = makeRiser (n, s.riserPitch, s.riserCurve);

            if (meeting == nullptr)
            {
                rise.apply (channels, rise.stretchTops (&check), &check);
                return true;
            }

            // The subtractions are one chain, run once, on the left; the right waits for it.
            const std::vector<double>* tops = nullptr;

            if (side == 0)
            {
                Meeting::Post mine;
                mine.values = rise.stretchTops (&check);

                if (mine.values.empty())
                    return false;

                tops = &meeting->posts[0][(size_t) meeting->post (side, std::move (mine))].values;
            }
            else
            {
                const auto index = meeting->post (side, {});
                const auto* left = meeting->await (side, index, check);

                if (left == nullptr)
                    return false;

                tops = &left->values;
            }

            rise.apply (channels, *tops, &check);
            return true;
        }

        // The curve, then to 0.9 of the peak over both channels, each thread over its share
        // of the time; then the freeze's measure, or a meeting that hands the channels back.
        bool curveAndNormalise (bool measure)
        {
            if (! meetBeforeTimeShare())
                return false;

            swellCurve (all, s.curve, s.shape, s.sampleRate, &check, timeFrom, timeTo);
            float peak = peakOf (all, timeFrom, timeTo);

            if (meeting != nullptr)
            {
                const auto* other = meeting->exchange (side, { peak, {} }, check);

                if (other == nullptr)
                    return false;

                peak = std::max (peak, other->peak);
            }

            if (peak > 1.0e-7f)
                for (int c = 0; c < all.count(); ++c)
                    juce::FloatVectorOperations::multiply (all[c] + timeFrom, 0.9f / peak, timeTo - timeFrom);

            if (measure)
                return measureFreeze();

            return meetBeforeTimeShare();
        }

        // Each thread sums the blocks of its share of the time over both channels; both make
        // the envelope from all the sums. Meeting for them hands the channels back too.
        bool measureFreeze()
        {
            const int n = channels.length();
            std::vector<double> sums ((size_t) numBlocks, 0.0);
            const int firstBlock = timeFrom / block;
            const int endBlock = timeTo == n ? numBlocks : timeTo / block;

            if (! addBlockSquares (sums, all, block, firstBlock, endBlock, &check))
                return false;

            if (meeting != nullptr)
            {
                const auto* other = meeting->exchange (side, { 0.0f, sums }, check);

                if (other == nullptr)
                    return false;

                for (int k = 0; k < numBlocks; ++k)
                    if (k < firstBlock || k >= endBlock)
                        sums[(size_t) k] = other->values[(size_t) k];
            }

            envelope = freezeFromSums (sums, n, block, all.count(), s.freezeHold);
            return true;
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
    const auto tops = rise.stretchTops (check);
    rise.apply ({ swell, 0 }, tops, check);
}

void applySwellCurve (juce::AudioBuffer<float>& swell, int curve, float shape, double sampleRate, CancelCheck* check)
{
    swellCurve ({ swell, 0 }, curve, shape, sampleRate, check, 0, swell.getNumSamples());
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
        // Each thread has buffers of its own over the swell's channels: a juce::AudioBuffer
        // marks itself not clear whenever a write pointer is taken, which two threads must
        // not do to one buffer.
        const int n = swell.getNumSamples();
        float* const* data = swell.getArrayOfWritePointers();
        juce::AudioBuffer<float> left (data, 1, n), right (data + 1, 1, n), leftAll (data, 2, n), rightAll (data, 2, n);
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
                    Chain (right, 1, rightAll, s, rightCheck, &meeting).run();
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
                complete = Chain (left, 0, leftAll, s, check, &meeting).run();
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

    Chain (swell, 0, swell, s, check, nullptr).run();
}

} // namespace vesperon
