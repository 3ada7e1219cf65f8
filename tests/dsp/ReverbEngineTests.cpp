/*
 * Checks the eight-line feedback-delay reverb engine. The tests cover how prepare() sizes its
 * delay lines, diffusers and pre-delay from a type's tuning, sample rate and decay, and how late
 * an impulse first comes out. They also check that re-preparing and processing in uneven pieces
 * give the same samples as a fresh single run, and that the 8-point Hadamard mix is orthonormal. A
 * plain one-sample-at-a-time engine, built from a prepared engine's public fields, is the
 * reference that the real engine must match, within a millionth of its peak, for every type.
 */
#include "BufferHelpers.h"
#include "ReverbEngine.h"
#include "ReverbTypes.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace vesperon;

// Each type has a fixed tuning row; any type outside 0..7 gets the plate row (type 3), checked
// here on size, damping and modulation rate.
TEST (ReverbEngine, TuningRowsAndOutOfRangeTypes)
{
    const auto room = ReverbTypeTuning::forType (0);
    EXPECT_EQ (room.size, 0.42f);
    EXPECT_EQ (room.modDepthMs, 0.0f);
    EXPECT_EQ (ReverbTypeTuning::forType (4).decayScale, 1.55f);
    EXPECT_EQ (ReverbTypeTuning::forType (7).diffusion, 0.55f);

    for (const int outside : { 8, -1, 1000 })
    {
        const auto t = ReverbTypeTuning::forType (outside);
        const auto plate = ReverbTypeTuning::forType (3);
        EXPECT_EQ (t.size, plate.size);
        EXPECT_EQ (t.dampHz, plate.dampHz);
        EXPECT_EQ (t.modRateHz, plate.modRateHz);
    }
}

TEST (ReverbEngine, PlateSizesAt48k)
{
    ReverbEngine engine;
    engine.prepare (48000.0, ReverbTypeTuning::forType (3), 2.0f);

    // Each ring is a power of two so that reads wrap with a mask: 826.8 samples of delay plus
    // modulation and slack fit in 1024, mask 1023.
    EXPECT_NEAR (engine.lines[0].delaySamples, 826.8, 0.1);
    EXPECT_EQ (engine.lines[0].buffer.size(), 1024u);
    EXPECT_EQ (engine.lines[0].mask, 1023);
    EXPECT_EQ (engine.diffusersLeft[0].length, 132);
    EXPECT_NEAR (engine.diffusersLeft[0].gain, 0.75f * 0.86f, 1.0e-7f);
    // With no pre-delay the ring still holds one interleaved stereo frame, the same max(1,
    // preDelay + 1) frames the plain engine allocates.
    EXPECT_EQ (engine.preDelaySamples, 0);
    EXPECT_EQ (engine.preDelayRing.size(), 2u);   // one stereo frame
    EXPECT_DOUBLE_EQ (engine.lines[3].lfoPhase, 0.375);
    // The LFO increment is in cycles per sample: a rate in Hz divided by the sample rate.
    EXPECT_DOUBLE_EQ (engine.lines[7].lfoIncrement, 1.2 * (double) 0.9f / 48000.0);

    for (const auto& line : engine.lines)
    {
        // Ring: smallest power of two strictly above the longest reach plus three.
        const auto reach = (size_t) std::ceil (line.delaySamples + line.modDepthSamples) + 3;
        EXPECT_GT (line.buffer.size(), reach);
        EXPECT_LE (line.buffer.size() / 2, reach);
        // The feedback gain gives 60 dB of loss per decay time: log10(g) = -3 · delay / sr /
        // decay, so 826.8 samples at 48 kHz with a 2 s decay gives g ≈ 0.942.
        EXPECT_NEAR (std::log10 ((double) line.feedbackGain), -3.0 * line.delaySamples / 48000.0 / 2.0, 1.0e-6);
    }

    // A decay below 0.05 s counts as 0.05 s.
    ReverbEngine shortDecay, floorDecay;
    // 0.01 s is raised to the 0.05 s floor, so both engines get identical gains.
    shortDecay.prepare (48000.0, ReverbTypeTuning::forType (3), 0.01f);
    floorDecay.prepare (48000.0, ReverbTypeTuning::forType (3), 0.05f);
    EXPECT_EQ (shortDecay.lines[5].feedbackGain, floorDecay.lines[5].feedbackGain);
}

TEST (ReverbEngine, ImpulseLatencyIsPreDelayPlusShortestLine)
{
    for (int type = 0; type < numReverbTypes; ++type)
    {
        for (const double sr : { 48000.0, 44100.0 })
        {
            ReverbEngine engine;
            engine.prepare (sr, ReverbTypeTuning::forType (type), 1.5f);

            // Starts far above any line length so that the first line sets it.
            double shortest = 1.0e9;

            for (const auto& line : engine.lines)
                shortest = std::min (shortest, line.delaySamples);

            const int n = 8000;
            std::vector<float> left ((size_t) n), right ((size_t) n);
            // A unit impulse on both channels at sample 0; the first non-zero output marks the
            // latency.
            left[0] = right[0] = 1.0f;
            engine.process (left.data(), right.data(), n);

            int first = -1;

            for (int i = 0; i < n && first < 0; ++i)
                if (left[(size_t) i] != 0.0f || right[(size_t) i] != 0.0f)
                    first = i;

            // No dry path: silence for the pre-delay plus the shortest line, which the
            // modulation only lengthens.
            const double silentUntil = engine.preDelaySamples + shortest - 1.0;
            const double reach = engine.preDelaySamples + shortest + engine.lines[0].modDepthSamples + 1.0;
            EXPECT_GE ((double) first, std::floor (silentUntil)) << reverbTypeName (type) << " at " << sr;
            EXPECT_LE ((double) first, reach) << reverbTypeName (type) << " at " << sr;
        }
    }

    ReverbEngine plate;
    plate.prepare (48000.0, ReverbTypeTuning::forType (3), 1.0f);
    // Line lengths do not depend on decay: about 827 samples at 1.0 s, as at 2.0 s.
    EXPECT_NEAR (plate.lines[0].delaySamples, 827.0, 0.5);
}

TEST (ReverbEngine, PreparingAgainMatchesAFreshEngineAndBlocksChainSeamlessly)
{
    const auto take = test::noiseTake (0.2, 48000.0);
    const int n = take->buffer.getNumSamples();

    auto runFresh = [&]
    {
        auto b = take->buffer;
        ReverbEngine engine;
        engine.prepare (48000.0, ReverbTypeTuning::forType (5), 2.0f);
        engine.process (b.getWritePointer (0), b.getWritePointer (1), n);
        return b;
    };

    const auto fresh = runFresh();

    auto reused = take->buffer;
    ReverbEngine engine;
    // The engine first runs another type and decay, so matching the fresh run shows that prepare()
    // clears all the state that run left behind.
    engine.prepare (48000.0, ReverbTypeTuning::forType (0), 0.5f);
    auto scratch = take->buffer;
    engine.process (scratch.getWritePointer (0), scratch.getWritePointer (1), n);
    // Re-prepared with the fresh run's type 5 and 2 s decay; the pieces below then grow 1, 4, 13,
    // 40, 121 and so on, with the last cut to what remains of n.
    engine.prepare (48000.0, ReverbTypeTuning::forType (5), 2.0f);

    // In uneven pieces that end inside blocks: the state, the block under way included,
    // carries on from one call to the next, so the pieces add up to the very same output
    // (what lets a render split its engine runs however its threads keep pace).
    for (int start = 0, piece = 1; start < n; start += piece, piece = piece * 3 + 1)
        engine.process (reused.getWritePointer (0) + start, reused.getWritePointer (1) + start, std::min (piece, n - start));

    EXPECT_TRUE (test::bitIdentical (fresh, reused));

    // Zero and negative counts come after the comparison, so they are only required to return.
    engine.process (reused.getWritePointer (0), reused.getWritePointer (1), 0);
    engine.process (reused.getWritePointer (0), reused.getWritePointer (1), -5);
}

TEST (ReverbEngine, HadamardIsOrthonormal)
{
    for (int k = 0; k < 8; ++k)
    {
        float v[8] {};
        v[k] = 1.0f;
        hadamard8 (v);

        for (int j = 0; j < 8; ++j)
        {
            // Entry j of column k is +1 or -1 by the parity of the bits j and k share, scaled by
            // 1/√8 ≈ 0.35355338, so each column has unit length.
            const int sign = __builtin_popcount ((unsigned) (j & k)) % 2 == 0 ? 1 : -1;
            EXPECT_FLOAT_EQ (v[j], (float) sign * 0.35355338f) << k << "," << j;
        }
    }
}

namespace
{
    // The engine as plainly as it can be written, one sample at a time with the
    // library sine: the oracle for the blocked, vectorised one.
    struct PlainEngine
    {
        // Mirrors one engine line: its ring and mask, write index, base delay and modulation depth
        // in samples, LFO phase and per-sample step, feedback gain and the damping filter's last
        // output.
        struct Line { std::vector<float> ring; int mask, write = 0; double delay, depth, phase, step; float gain, damp = 0.0f; };
        struct Allpass { std::vector<float> ring; int index = 0; float gain; };

        std::vector<Line> lines;
        std::vector<Allpass> left, right;
        std::vector<float> pre;
        int preDelay, preIndex = 0;
        float dampCoef;

        // Copies only the geometry and coefficients from an already prepared engine; every ring
        // and filter state starts at zero.
        PlainEngine (const ReverbEngine& prepared)
        {
            for (const auto& l : prepared.lines)
                lines.push_back ({ std::vector<float> (l.buffer.size()), l.mask, 0, l.delaySamples, l.modDepthSamples,
                                   l.lfoPhase, l.lfoIncrement, l.feedbackGain });

            for (const auto& a : prepared.diffusersLeft)
                left.push_back ({ std::vector<float> ((size_t) a.length), 0, a.gain });

            for (const auto& a : prepared.diffusersRight)
                right.push_back ({ std::vector<float> ((size_t) a.length), 0, a.gain });

            preDelay = prepared.preDelaySamples;
            // Interleaved stereo frames, at least one, with room for preDelay frames behind the
            // write position.
            pre.assign ((size_t) std::max (1, preDelay + 1) * 2, 0.0f);
            dampCoef = prepared.dampCoef;
        }

        // Stores w = x + g·b and returns b − g·w, where b is the value written one ring length
        // ago.
        static float allpass (Allpass& a, float x)
        {
            const float b = a.ring[(size_t) a.index];
            const float w = x + a.gain * b;
            a.ring[(size_t) a.index] = w;
            a.index = (a.index + 1) % (int) a.ring.size();
            return b - a.gain * w;
        }

        void process (float* l, float* r, int n)
        {
            const int frames = (int) pre.size() / 2;

            for (int s = 0; s < n; ++s)
            {
                float xl = l[s], xr = r[s];

                // Writes the frame first, then reads preDelay frames behind it; with no pre-delay
                // the input passes straight through.
                if (preDelay > 0)
                {
                    pre[(size_t) preIndex * 2] = xl;
                    pre[(size_t) preIndex * 2 + 1] = xr;
                    const int read = (preIndex + frames - preDelay) % frames;
                    xl = pre[(size_t) read * 2];
                    xr = pre[(size_t) read * 2 + 1];
                    preIndex = (preIndex + 1) % frames;
                }

                for (auto& a : left) xl = allpass (a, xl);
                for (auto& a : right) xr = allpass (a, xr);

                float y[8];

                for (size_t i = 0; i < 8; ++i)
                {
                    auto& line = lines[i];
                    double d = line.delay;

                    // The delay swings between delay and delay + depth over one LFO cycle; the
                    // phase wraps at 1.
                    if (line.depth > 0.0)
                    {
                        d += (std::sin (2.0 * juce::MathConstants<double>::pi * line.phase) + 1.0) * line.depth * 0.5;
                        line.phase += line.step;
                        if (line.phase >= 1.0) line.phase -= 1.0;
                    }

                    // Reads fractionally behind the write index with linear interpolation; & mask
                    // wraps negative positions because the ring is a power of two: write 5 and d
                    // 826.8 give position -821.8, whole -822, which is index 202 of 1024, with
                    // frac 0.2.
                    const double position = (double) line.write - d;
                    const auto whole = (int) std::floor (position);
                    const double frac = position - whole;
                    const float a = line.ring[(size_t) (whole & line.mask)], b = line.ring[(size_t) ((whole + 1) & line.mask)];
                    const auto tap = (float) (a + (b - a) * frac);
                    // One-pole low-pass on each tap, applied before the feedback gain.
                    line.damp = tap + (line.damp - tap) * dampCoef;
                    y[i] = line.damp * line.gain;
                }

                // The output is taken before the mix: even lines go left and odd lines go right,
                // with alternating signs and half gain.
                l[s] = 0.5f * (y[0] - y[2] + y[4] - y[6]);
                r[s] = 0.5f * (y[1] - y[3] + y[5] - y[7]);
                hadamard8 (y);

                for (size_t i = 0; i < 8; ++i)
                {
                    lines[i].ring[(size_t) lines[i].write] = (i < 4 ? 0.5f * xl : 0.5f * xr) + y[i];
                    lines[i].write = (lines[i].write + 1) & lines[i].mask;
                }
            }
        }
    };
}

TEST (ReverbEngine, MatchesAPlainSampleBySampleEngine)
{
    const auto noise = test::noiseTake (1.5, 44100.0, 0.8f)->buffer;

    for (int type = 0; type < numReverbTypes; ++type)
    {
        for (const float decay : { 0.3f, 4.0f })
        {
            ReverbEngine engine;
            engine.prepare (44100.0, ReverbTypeTuning::forType (type), decay);
            PlainEngine plain (engine);

            auto fast = noise, slow = noise;
            engine.process (fast.getWritePointer (0), fast.getWritePointer (1), fast.getNumSamples());
            plain.process (slow.getWritePointer (0), slow.getWritePointer (1), slow.getNumSamples());

            // The tolerance is a millionth of the plain output's peak, so only rounding-sized
            // differences between the two engines pass.
            EXPECT_LT (test::maxDifference (fast, slow), 1.0e-6f * peakLevel (slow)) << reverbTypeName (type) << " decay " << decay;
        }
    }
}
