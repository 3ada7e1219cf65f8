/*
 * Unit tests for the buffer helpers and the math in DspMath: peak measuring and normalising, gain
 * ramps, scaled adding of buffers by copy and by move, a filter stage's cutoff clamping and DC
 * response, and the tolerance comparison and fast sine, power, exp2 and tanh functions checked
 * against the standard library over grids of inputs. Most tests hold their cases in a table and
 * loop over it, streaming the inputs into each failure message. No test shares state with another,
 * and the noise generator is seeded so every run sees the same samples.
 */
#include "BufferHelpers.h"
#include "DspMath.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace vesperon;

TEST (BufferHelpers, PeakAndNormalise)
{
    juce::AudioBuffer<float> b (2, 3);
    b.clear();
    b.setSample (0, 1, 0.2f);
    b.setSample (1, 2, -0.7f);
    // The peak is the largest magnitude over all channels, so the -0.7 on channel 1 beats the 0.2
    // on channel 0; a buffer with no samples reads 0.
    EXPECT_FLOAT_EQ (peakLevel (b), 0.7f);
    EXPECT_EQ (peakLevel (juce::AudioBuffer<float>()), 0.0f);

    // Every sample is scaled by target over peak, here 0.5 / 0.7, so the peak lands on -0.5 and
    // the 0.2 sample on about 0.1429.
    normaliseToPeak (b, 0.5f);
    EXPECT_FLOAT_EQ (b.getSample (1, 2), -0.5f);
    EXPECT_FLOAT_EQ (b.getSample (0, 1), 0.2f / 0.7f * 0.5f);

    // A silent buffer and one at 1e-7 must come back bit for bit unchanged rather than scaled by
    // the target over a zero or tiny peak.
    for (const float quiet : { 0.0f, 1.0e-7f })
    {
        auto q = test::filledBuffer (2, 8, quiet);
        const auto before = q;
        normaliseToPeak (q, 0.9f);
        EXPECT_TRUE (test::bitIdentical (q, before)) << quiet;
    }
}

TEST (BufferHelpers, GainRampNeverReachesItsEnd)
{
    struct Case { int start, n; float from, to; std::vector<float> expected; };
    // The ramp steps by (to - from) / n per sample and stops one step short of to: start 0, n 4, 1
    // to 0 gives 1, 0.75, 0.5, 0.25. Samples outside the ramp keep their value, and an n of 0 or
    // below leaves the buffer alone.
    const Case cases[] {
        { 0, 4, 1.0f, 0.0f, { 1.0f, 0.75f, 0.5f, 0.25f, 1.0f, 1.0f } },
        { 2, 4, 0.0f, 1.0f, { 1.0f, 1.0f, 0.0f, 0.25f, 0.5f, 0.75f } },
        { 1, 0, 0.0f, 0.0f, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { 1, -3, 0.0f, 0.0f, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        auto b = test::filledBuffer (2, 6, 1.0f);
        applyGainRamp (b, c.start, c.n, c.from, c.to);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 6; ++i)
                EXPECT_FLOAT_EQ (b.getSample (ch, i), c.expected[(size_t) i]) << "start " << c.start << " n " << c.n << " i " << i;
    }
}

TEST (BufferHelpers, AddBufferScaledGrowsOnlyWhenShorter)
{
    auto source = test::filledBuffer (2, 5, 0.5f);
    source.setSample (1, 4, -1.0f);

    // A zero-length destination grows to the source's 5 samples, holding the source times 2: 0.5
    // gives 1 and -1 gives -2.
    juce::AudioBuffer<float> empty (2, 0);
    addBufferScaled (empty, source, 2.0f);
    ASSERT_EQ (empty.getNumSamples(), 5);
    ASSERT_EQ (empty.getNumChannels(), 2);
    EXPECT_FLOAT_EQ (empty.getSample (0, 4), 1.0f);
    EXPECT_FLOAT_EQ (empty.getSample (1, 4), -2.0f);

    // The overlap sums (1 + 0.5 = 1.5); the part added by growing holds only the source.
    auto shorter = test::filledBuffer (2, 2, 1.0f);
    addBufferScaled (shorter, source, 1.0f);
    ASSERT_EQ (shorter.getNumSamples(), 5);
    EXPECT_FLOAT_EQ (shorter.getSample (0, 1), 1.5f);
    EXPECT_FLOAT_EQ (shorter.getSample (0, 2), 0.5f);   // grown part starts silent

    // A longer destination keeps its 9 samples; past the source's 5 it stays at 1.
    auto longer = test::filledBuffer (2, 9, 1.0f);
    addBufferScaled (longer, source, 1.0f);
    EXPECT_EQ (longer.getNumSamples(), 9);
    EXPECT_FLOAT_EQ (longer.getSample (0, 4), 1.5f);
    EXPECT_FLOAT_EQ (longer.getSample (0, 5), 1.0f);
}

TEST (BufferHelpers, AddingABufferGivenAwayMakesTheSameSumsAsAddingACopy)
{
    struct Case { int destination, source; float gain; };
    // Destination lengths 0, 3, 7 and 9 fall below, at and above the source's 7, with unit,
    // fractional and negative gains.
    const Case cases[] { { 0, 7, 1.0f }, { 0, 7, 0.37f }, { 3, 7, 1.0f }, { 3, 7, -2.3f }, { 7, 7, 0.8f }, { 9, 7, 0.8f } };
    juce::Random random (11);

    auto noise = [&random] (int length)
    {
        juce::AudioBuffer<float> b (2, length);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        return b;
    };

    for (const auto& c : cases)
    {
        auto copied = noise (c.destination);
        auto given = copied;
        auto source = noise (c.source);

        addBufferScaled (copied, source, c.gain);
        // The moving overload must match the copying one exactly (EXPECT_EQ, no tolerance) for
        // each length and gain.
        addBufferScaled (given, std::move (source), c.gain);

        ASSERT_EQ (given.getNumSamples(), copied.getNumSamples()) << c.destination;
        ASSERT_EQ (given.getNumChannels(), 2);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < copied.getNumSamples(); ++i)
                EXPECT_EQ (given.getSample (ch, i), copied.getSample (ch, i)) << c.destination << " " << c.gain << " " << i;
    }
}

TEST (BufferHelpers, SvfCutoffIsClampedAndFiltersAsItShould)
{
    // Returns the stage's three coefficients so two settings can be compared by value.
    auto coefficients = [] (double fc, double sr)
    {
        SvfStage s;
        s.setCutoff (fc, 0.7071, sr);
        return std::array<float, 3> { s.a1, s.a2, s.a3 };
    };

    // 5 Hz must give the same coefficients as 10 Hz, and 30 kHz the same as 21.6 kHz (0.45 of 48
    // kHz); inside that range different cutoffs must differ.
    EXPECT_EQ (coefficients (5.0, 48000.0), coefficients (10.0, 48000.0));
    EXPECT_EQ (coefficients (30000.0, 48000.0), coefficients (21600.0, 48000.0));
    EXPECT_NE (coefficients (1000.0, 48000.0), coefficients (2000.0, 48000.0));

    // DC passes the low-pass output and vanishes from the high-pass output.
    SvfStage s;
    s.setCutoff (1000.0, 0.7071, 48000.0);
    SvfStage::Output out {};

    // 4800 samples is 0.1 s at 48 kHz, a hundred periods of the 1 kHz cutoff, so the step response
    // has settled.
    for (int i = 0; i < 4800; ++i)
        out = s.tick (1.0f);

    EXPECT_NEAR (out.lowPass, 1.0f, 1.0e-4f);
    EXPECT_NEAR (out.highPass, 0.0f, 1.0e-4f);
}

TEST (DspMath, NearlyEqualScalesByTheLargerMagnitude)
{
    struct Case { double a, b; bool equal; };
    // Equality is relative to the larger magnitude: 1e-16 apart counts as equal, 1e-12 does not;
    // 1e-310 equals zero while 1e-300 does not; infinities are equal and NaN never is.
    const Case cases[] {
        { 1.0, 1.0, true }, { 1.0, 1.0 + 1.0e-16, true }, { 1.0, 1.0 + 1.0e-12, false },
        { -2.0, -2.0 * (1.0 + 1.0e-16), true },   // JUCE 7's version fails negative values
        { -1.0, -1.0 - 1.0e-9, false }, { 0.0, 0.0, true }, { 0.0, 1.0e-300, false },
        { 0.0, 1.0e-310, true },                   // below the smallest normal
        { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), true },
        { std::numeric_limits<double>::quiet_NaN(), 1.0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nearlyEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;

    EXPECT_TRUE (nearlyEqual (1.0f, 1.0f + 1.0e-8f));
    EXPECT_FALSE (nearlyEqual (1.0f, 1.0001f));
}

TEST (DspMath, FastSineStaysWithinItsErrorBound)
{
    double worst = 0.0;

    for (int i = 0; i < 1000000; ++i)
    {
        // One full turn of phase in steps of 1e-6, keeping the worst absolute error against
        // std::sin.
        const double phase = (double) i / 1000000.0;
        worst = std::max (worst, std::abs (sinTwoPi (phase) - std::sin (2.0 * juce::MathConstants<double>::pi * phase)));
    }

    EXPECT_LT (worst, 1.0e-9);

    for (const double x : { -0.5, -0.25, 0.0, 0.125, 0.25, 0.5 })
        EXPECT_NEAR (sinTwoPiCentred (x), std::sin (2.0 * juce::MathConstants<double>::pi * x), 1.0e-9) << x;

    // Rounds toward minus infinity, so -0.5 gives -1 where a cast would give 0.
    EXPECT_EQ (floorToInt (-0.5), -1);
    EXPECT_EQ (floorToInt (-2.0), -2);
    EXPECT_EQ (floorToInt (2.999), 2);
}

// The branch-free stand-ins for the library's pow, exp2 and tanh that the swell modules
// use per sample, over the ranges they meet there.
TEST (DspMath, FastPowExpAndTanhFollowTheLibrary)
{
    double worstPow = 0.0;

    // Relative error over x in (0, 1] for each exponent; exact results below 1e-300 are skipped,
    // where dividing by them would swamp the measure.
    for (const double e : { 0.25, 0.4, 1.0, 1.585, 2.0, 4.5, 10.0 })
        for (int i = 1; i <= 100000; ++i)
        {
            const double x = (double) i / 100000.0, exact = std::pow (x, e);

            if (exact > 1.0e-300)
                worstPow = std::max (worstPow, std::abs (powUnit (x, e) - exact) / exact);
        }

    EXPECT_LT (worstPow, 1.0e-13);
    EXPECT_EQ (powUnit (0.0, 2.0), 0.0);
    EXPECT_EQ (powUnit (1.0, 2.5), 1.0);
    EXPECT_NEAR (powUnit (1.0e-6, 3.0), 1.0e-18, 1.0e-30);

    double worstExp = 0.0;

    // Relative error over y from -60 to 60 in steps of 0.001.
    for (int i = -60000; i <= 60000; ++i)
    {
        const double y = (double) i / 1000.0;
        worstExp = std::max (worstExp, std::abs (exp2Fast (y) - std::exp2 (y)) / std::exp2 (y));
    }

    EXPECT_LT (worstExp, 1.0e-15);

    // Single precision: as close to the exact tanh as the library's own tanhf.
    double worstTanh = 0.0, worstSmall = 0.0;

    // x from -12 to 12 in steps of 1e-5; relative error is also kept for |x| under 0.7, where a
    // small absolute error could still be a poor fit near zero.
    for (int i = -1200000; i <= 1200000; ++i)
    {
        const float x = (float) i / 100000.0f;
        const double exact = std::tanh ((double) x), error = std::abs ((double) tanhFast (x) - exact);
        worstTanh = std::max (worstTanh, error);

        if (x != 0.0f && std::abs (x) < 0.7f)
            worstSmall = std::max (worstSmall, error / std::abs (exact));
    }

    EXPECT_LT (worstTanh, 1.5e-7);
    EXPECT_LT (worstSmall, 3.0e-7);
    EXPECT_EQ (tanhFast (1.0e9f), 1.0f);
    EXPECT_EQ (tanhFast (-1.0e9f), -1.0f);
    EXPECT_EQ (tanhFast (0.0f), 0.0f);
}

TEST (DspMath, SineSequenceFollowsTheExactSine)
{
    struct Case { double start, step; };

    // Tiny steps, a large start, negative steps and steps longer than a turn (0.37, 2.5).
    for (const auto& c : { Case { 0.0, 0.8 / 48000.0 }, Case { 0.25, 20.0 / 44100.0 }, Case { 1234.5678, -1.0 / 6000.0 },
                           Case { 0.1, 0.37 }, Case { -3.0, 2.5 } })
    {
        SineSequence sequence (c.start, c.step);
        double worst = 0.0;

        for (int i = 0; i < 100000; ++i)
        {
            // Each exact value is computed afresh from start + i * step, so error that builds up
            // over the sequence would show.
            const double exact = std::sin (2.0 * juce::MathConstants<double>::pi * (c.start + i * c.step));
            worst = std::max (worst, std::abs (sequence.next() - exact));
        }

        // The reference itself loses digits on large arguments; 1e-9 is far below audibility.
        EXPECT_LT (worst, 1.0e-9) << c.start << " + i * " << c.step;
    }
}
