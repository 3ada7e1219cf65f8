#include "BufferHelpers.h"
#include "DspMath.h"
#include "SwellModules.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace vesperon;

namespace
{
    juce::AudioBuffer<float> rampBuffer (int n)
    {
        juce::AudioBuffer<float> b (2, n);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, (float) i / (float) (n - 1));

        return b;
    }

    // The envelope's gain at every sample, read back from a swell of ones.
    std::vector<float> freezeGains (const juce::AudioBuffer<float>& swell, float hold, double rate)
    {
        const auto envelope = computeFreezeEnvelope (swell, hold, rate);
        auto ones = test::filledBuffer (1, swell.getNumSamples(), 1.0f);
        applyFreezeEnvelope (ones, envelope);
        return { ones.getReadPointer (0), ones.getReadPointer (0) + ones.getNumSamples() };
    }
}

TEST (SwellModules, CurveExponent)
{
    EXPECT_DOUBLE_EQ (curveExponent (0.0), 0.25);
    EXPECT_DOUBLE_EQ (curveExponent (50.0), 1.0);
    EXPECT_DOUBLE_EQ (curveExponent (100.0), 4.0);
    EXPECT_DOUBLE_EQ (curveExponent (-20.0), 0.25);
    EXPECT_DOUBLE_EQ (curveExponent (400.0), 4.0);
}

TEST (SwellModules, PitchRiserArrivesAtNormalSpeedOnTheLastSample)
{
    const auto ramp = rampBuffer (48000);

    auto untouched = ramp;
    applyPitchRiser (untouched, -0.005f, 50.0f);
    EXPECT_TRUE (test::bitIdentical (untouched, ramp));

    auto risen = ramp;
    applyPitchRiser (risen, -12.0f, 50.0f);
    EXPECT_NEAR (risen.getSample (0, 0), 0.28f, 0.01f);    // the rates add up to ~0.72 of the length
    EXPECT_EQ (risen.getSample (1, 47999), ramp.getSample (1, 47999));

    // A late rise (curve 100 %) stays slow for longer, so it starts reading nearer the end.
    auto late = ramp, early = ramp;
    applyPitchRiser (late, -12.0f, 100.0f);
    applyPitchRiser (early, -12.0f, 0.0f);
    EXPECT_GT (late.getSample (0, 0), early.getSample (0, 0) + 0.1f);

    auto tiny = rampBuffer (2);
    applyPitchRiser (tiny, -24.0f, 50.0f);
    EXPECT_EQ (tiny.getSample (0, 1), 1.0f);
}

TEST (SwellModules, SwellCurveShapes)
{
    const int n = 4801, fade = 240;   // 5 ms at 48000 Hz

    struct Case { int curve; float shape; double (*gain) (double); };
    const Case cases[] {
        { 0, 0.0f, [] (double) { return 1.0; } },
        { 2, 100.0f, [] (double x) { return std::pow (x, 10.0); } },
        { 1, 50.0f, [] (double x) { return std::pow (x, 1.0); } },
        { 0, 100.0f, [] (double x) { return std::pow (x, 3.0); } },
        { 3, 0.0f, [] (double x) { return 0.75 * (1.0 - std::pow (1.0 - x, 1.5)) + 0.25 * std::pow (x, 8.0); } },
        { 9, 0.0f, [] (double x) { return 0.75 * (1.0 - std::pow (1.0 - x, 1.5)) + 0.25 * std::pow (x, 8.0); } },
    };

    for (const auto& c : cases)
    {
        auto b = test::filledBuffer (2, n, 1.0f);
        applySwellCurve (b, c.curve, c.shape, 48000.0);

        for (int i = 0; i < n; i += 37)
        {
            const double x = (double) i / (n - 1);
            const double expected = c.gain (x) * (i < fade ? (double) i / fade : 1.0);
            ASSERT_NEAR (b.getSample (1, i), expected, 1.0e-6) << "curve " << c.curve << " shape " << c.shape << " at " << i;
        }
    }
}

TEST (SwellModules, Saturation)
{
    auto b = test::filledBuffer (2, 4, 0.1f);
    b.setSample (0, 1, 1.0f);
    b.setSample (0, 2, -1.0f);

    auto dry = b;
    applySaturation (dry, 100.0f, 0.0f);
    EXPECT_TRUE (test::bitIdentical (dry, b));

    applySaturation (b, 100.0f, 100.0f);
    EXPECT_NEAR (b.getSample (0, 0), std::tanh (2.5) / std::tanh (25.0), 1.0e-6);
    EXPECT_NEAR (b.getSample (0, 1), 1.0f, 1.0e-6f);
    EXPECT_NEAR (b.getSample (0, 2), -1.0f, 1.0e-6f);

    auto mild = test::filledBuffer (2, 1, 0.5f);
    applySaturation (mild, 0.0f, 50.0f);
    EXPECT_NEAR (mild.getSample (1, 0), 0.5 + 0.5 * (std::tanh (0.5) / std::tanh (1.0) - 0.5), 1.0e-6);
}

TEST (SwellModules, FilterSweepStaysAtTheTopWhenItStartsThere)
{
    const auto noise = test::noiseTake (0.1, 16000.0)->buffer;

    auto swept = noise;
    applyFilterSweep (swept, 8000.0f, 50.0f, 16000.0);

    auto fixed = noise;
    SvfStage stage;
    stage.k = (float) (1.0 / 0.9);
    stage.setG (std::tan (juce::MathConstants<double>::pi * 7200.0 / 16000.0));

    for (int c = 0; c < 2; ++c)
    {
        stage.reset();

        for (int i = 0; i < fixed.getNumSamples(); ++i)
            fixed.setSample (c, i, stage.tick (fixed.getSample (c, i)).lowPass);
    }

    EXPECT_LT (test::maxDifference (swept, fixed), 1.0e-6f);

    // From a low start the early part is darker than the end.
    auto opening = test::noiseTake (1.0, 48000.0)->buffer;
    applyFilterSweep (opening, 100.0f, 50.0f, 48000.0);
    EXPECT_LT (opening.getRMSLevel (0, 0, 4800), 0.5f * opening.getRMSLevel (0, 43200, 4800));
}

TEST (SwellModules, ModulationIsHalfDryHalfDelayed)
{
    juce::AudioBuffer<float> b (2, 4800);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);
    applyModulation (b, 0.8f, 0.0f, 48000.0);

    // Depth 0: a fixed 8 ms (384 samples) copy at half level plus half the dry impulse.
    EXPECT_FLOAT_EQ (b.getSample (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (b.getSample (0, 384), 0.5f);
    EXPECT_FLOAT_EQ (b.getSample (1, 384), 0.5f);
    EXPECT_FLOAT_EQ (peakLevel (b), 0.5f);
}

TEST (SwellModules, TremoloIsLockedToTheSwellEnd)
{
    const int n = 48000;
    const auto ones = test::filledBuffer (2, n, 1.0f);

    auto still = ones;
    applyTremolo (still, 2, 0.0f, 120.0, 48000.0);
    EXPECT_TRUE (test::bitIdentical (still, ones));

    struct Case { int rate; double beats; };

    for (const auto& c : { Case { 0, 1.0 }, Case { 2, 0.25 }, Case { 4, 1.0 / 3.0 }, Case { 5, 1.0 / 6.0 }, Case { 77, 0.25 } })
    {
        auto b = ones;
        applyTremolo (b, c.rate, 60.0f, 120.0, 48000.0);
        const double period = c.beats * 0.5 * 48000.0;
        EXPECT_FLOAT_EQ (b.getSample (0, n - 1), 1.0f) << c.rate;
        EXPECT_NEAR (b.getSample (1, n - 1 - (int) std::lround (period / 2)), 0.4f, 1.0e-3f) << c.rate;
    }

    // The cosine is one SineSequence counted back from the end, exactly, however the work is
    // cut up (a length that is no whole number of the sequence's stretches; three channels,
    // whose pieces start part-way into one).
    const int odd = 50001;
    auto b = test::filledBuffer (3, odd, 1.0f);
    applyTremolo (b, 4, 60.0f, 120.0, 48000.0);
    const double period = 0.5 / 3.0 * 48000.0;
    SineSequence cosine ((double) (odd - 1) / period + 0.25, -1.0 / period);
    int differing = 0;

    for (int i = 0; i < odd; ++i)
    {
        const auto gain = (float) (1.0 - 0.6 * (0.5 - 0.5 * cosine.next()));
        for (int c = 0; c < 3; ++c)
            differing += (int) (b.getSample (c, i) != gain);
    }

    EXPECT_EQ (differing, 0);

    // A tempo far beyond any host's still gives finite gains.
    auto fast = ones;
    applyTremolo (fast, 3, 100.0f, 1.0e300, 48000.0);
    EXPECT_TRUE (test::allFiniteAndNormal (fast));
}

TEST (SwellModules, GateCountsStepsBackFromThePhrase)
{
    const int n = 200000;
    const auto ones = test::filledBuffer (2, n, 1.0f);

    auto open = ones;
    applyGate (open, 65535, 1, 120.0, 48000.0);
    EXPECT_TRUE (test::bitIdentical (open, ones));

    auto b = ones;
    applyGate (b, 32768, 1, 120.0, 48000.0);   // only bit 15: the step that ends at the phrase

    // Each edge slews over 96 samples (2 ms), starting at the step boundary.
    EXPECT_EQ (b.getSample (0, n - 1), 1.0f);
    EXPECT_EQ (b.getSample (0, n - 6001), 0.0f);
    EXPECT_NEAR (b.getSample (0, n - 6000), 1.0f / 96.0f, 1.0e-5f);
    EXPECT_NEAR (b.getSample (1, n - 6000 + 47), 0.5f, 1.0e-4f);
    EXPECT_NEAR (b.getSample (1, n - 6000 + 97), 1.0f, 1.0e-5f);

    // Sixteen steps (96000 samples) back the pattern repeats.
    EXPECT_EQ (b.getSample (1, n - 96001), 1.0f);
    EXPECT_EQ (b.getSample (1, n - 102001), 0.0f);
    EXPECT_NEAR (b.getSample (1, n - 102000), 1.0f / 96.0f, 1.0e-5f);
    EXPECT_NEAR (b.getSample (0, n - 96000 + 97), 0.0f, 1.0e-5f);
    EXPECT_NEAR (b.getSample (0, n - 50000), 0.0f, 1.0e-5f);

    auto closed = ones;
    applyGate (closed, 0, 2, 120.0, 48000.0);
    EXPECT_EQ (peakLevel (closed), 0.0f);

    auto clamped = ones;
    applyGate (clamped, 1 << 20, 1, 120.0, 48000.0);   // clamped to 65535
    EXPECT_TRUE (test::bitIdentical (clamped, ones));
}

TEST (SwellModules, FreezeEnvelope)
{
    const auto noise = test::noiseTake (0.5, 48000.0)->buffer;

    const auto none = freezeGains (noise, 0.0f, 48000.0);
    ASSERT_EQ (none.size(), (size_t) noise.getNumSamples());
    EXPECT_TRUE (std::all_of (none.begin(), none.end(), [] (float g) { return g == 1.0f; }));

    const auto silentEnvelope = freezeGains (test::filledBuffer (2, 5000, 0.0f), 100.0f, 48000.0);
    EXPECT_TRUE (std::all_of (silentEnvelope.begin(), silentEnvelope.end(), [] (float g) { return g == 1.0f; }));

    // A swell that is quiet until its last 120 ms is raised, at most 16 times, except at its start.
    auto rising = test::filledBuffer (2, 48000, 0.01f);

    for (int c = 0; c < 2; ++c)
        for (int i = 48000 - 5760; i < 48000; ++i)
            rising.setSample (c, i, 1.0f);

    const auto env = freezeGains (rising, 100.0f, 48000.0);
    EXPECT_NEAR (env[24000], 16.0f, 1.0e-4f);
    EXPECT_EQ (env[47999], 1.0f);
    EXPECT_LT (env[800], 16.0f);
    EXPECT_TRUE (std::all_of (env.begin(), env.end(), [] (float g) { return g >= 1.0f && g <= 16.0f; }));

    // Two blocks, a quiet one raised 16 times and a loud one left alone: the gain runs
    // from one block centre to the next, so the boundary between them sits exactly
    // halfway, for odd block lengths too.
    for (const double rate : { 48000.0, 44100.0, 22050.0 })
    {
        const int block = (int) (0.03 * rate);
        auto twoBlocks = test::filledBuffer (2, 2 * block, 0.01f);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (twoBlocks.getWritePointer (c, block), 1.0f, block);

        const auto e = freezeGains (twoBlocks, 100.0f, rate);
        EXPECT_EQ (e.front(), 16.0f) << rate;
        EXPECT_EQ (e.back(), 1.0f) << rate;
        EXPECT_NEAR (e[(size_t) block], 8.5f, 1.0e-5f) << rate;
    }
}
