/*
 * Checks the finishing stages one at a time at 48 kHz: the reverb's mix and spill, the gap or
 * overlap between the swell and an accumulator, tail lengths and fades, the high- and low-pass,
 * stereo width, and the final fades with clipping. Each test copies a noise or constant buffer and
 * runs one stage on it in place. It then compares the result against the untouched copy, exact
 * sample values or level bounds. Expected times are written as sample counts, so a change in a
 * stage's timing shows up as a wrong count.
 */
#include "BufferHelpers.h"
#include "FinishingStages.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace vesperon;

// Expected spill lengths: a length of 1 s gives 72000 samples (1.5 s), 0.1 s gives 24000 (0.5 s),
// and 8 s gives 192000 (4 s).
TEST (FinishingStages, ReVerbMixAndSpillLength)
{
    struct Case { double len; int spill; };

    for (const auto& c : { Case { 1.0, 72000 }, Case { 0.1, 24000 }, Case { 8.0, 192000 } })
    {
        const int d = (int) (c.len * 48000.0);
        auto swell = test::noiseTake (c.len, 48000.0)->buffer;
        const auto dry = swell;

        const auto spill = applyReVerb (swell, 100.0f, 3, ReverbTypeTuning::forType (3), c.len, 120.0, 48000.0);
        ASSERT_EQ (spill.getNumSamples(), c.spill) << c.len;
        ASSERT_EQ (spill.getNumChannels(), 2);
        // The swell keeps its length d; only the spill buffer carries what rings on past it.
        ASSERT_EQ (swell.getNumSamples(), d);
        EXPECT_GT (peakLevel (spill), 0.0f);

        // At 100 %: 0.6 of the dry swell plus the peak-matched wet at 0.8, so the wet
        // part alone (swell - 0.6 dry) never exceeds 0.8 of the dry peak.
        auto wet = swell;

        for (int ch = 0; ch < 2; ++ch)
            wet.addFrom (ch, 0, dry, ch, 0, d, -0.6f);

        // The 1.0001 factor leaves room for float rounding in the peak match.
        EXPECT_LE (peakLevel (wet), 0.8f * peakLevel (dry) * 1.0001f) << c.len;
        EXPECT_LE (peakLevel (spill), 0.8f * peakLevel (dry) * 1.0001f) << c.len;
    }

    // Amount 0 leaves the swell as it was and spills silence.
    auto swell = test::noiseTake (0.3, 48000.0)->buffer;
    const auto dry = swell;
    const auto spill = applyReVerb (swell, 0.0f, 0, ReverbTypeTuning::forType (0), 0.3, 120.0, 48000.0);
    EXPECT_TRUE (test::bitIdentical (swell, dry));
    EXPECT_EQ (peakLevel (spill), 0.0f);
}

TEST (FinishingStages, GapAndOverlap)
{
    const int d = 48000;
    const auto swell = test::noiseTake (1.0, 48000.0, 0.5f)->buffer;

    {
        auto moved = swell;
        juce::AudioBuffer<float> acc (2, 0);
        // 100 ms at 48 kHz is 4800 samples: the swell moves 4800 samples earlier, its last 4800
        // become silence, and the empty accumulator stays empty.
        applyGap (moved, 100.0f, 48000.0, acc);
        EXPECT_EQ (moved.getNumSamples(), d);
        EXPECT_EQ (moved.getSample (0, 0), swell.getSample (0, 4800));
        EXPECT_EQ (moved.getMagnitude (0, d - 4800, 4800), 0.0f);
        EXPECT_GT (moved.getMagnitude (1, d - 4801, 1), 0.0f);
        EXPECT_EQ (acc.getNumSamples(), 0);
    }
    {
        auto moved = swell;
        juce::AudioBuffer<float> acc (2, 0);
        // -50 ms is 2400 samples of overlap: the swell is delayed by 2400 with silence in front,
        // and the 2400 samples pushed past its end land in the accumulator, which grows from 0 to
        // 2400.
        applyGap (moved, -50.0f, 48000.0, acc);
        EXPECT_EQ (moved.getMagnitude (0, 0, 2400), 0.0f);
        EXPECT_EQ (moved.getSample (1, 2400), swell.getSample (1, 0));
        EXPECT_EQ (moved.getSample (1, d - 1), swell.getSample (1, d - 2401));
        ASSERT_EQ (acc.getNumSamples(), 2400);
        EXPECT_EQ (acc.getSample (0, 0), swell.getSample (0, d - 2400));
        EXPECT_EQ (acc.getSample (1, 2399), swell.getSample (1, d - 1));
    }
    {
        // The overlap adds into a longer accumulator from its start.
        auto moved = swell;
        auto acc = test::filledBuffer (2, 9000, 0.25f);
        applyGap (moved, -200.0f, 48000.0, acc);   // clamped to -50 ms
        ASSERT_EQ (acc.getNumSamples(), 9000);
        EXPECT_FLOAT_EQ (acc.getSample (0, 0), 0.25f + swell.getSample (0, d - 2400));
        // Only the first 2400 samples receive the overlap; the accumulator keeps all 9000 samples,
        // and past 2400 it keeps its 0.25.
        EXPECT_EQ (acc.getSample (0, 2400), 0.25f);
    }
    // 0.004 ms is 0.192 samples at 48 kHz, less than one, and the test expects it to change
    // nothing, just as 0 does.
    for (const float nothing : { 0.0f, 0.004f })
    {
        auto moved = swell;
        juce::AudioBuffer<float> acc (2, 0);
        applyGap (moved, nothing, 48000.0, acc);
        EXPECT_TRUE (test::bitIdentical (moved, swell));
    }
    {
        // A gap as long as the swell silences it.
        auto tiny = test::filledBuffer (2, 64, 1.0f);
        juce::AudioBuffer<float> acc (2, 0);
        // 4800 samples of gap exceed the 64-sample buffer, so nothing of it stays.
        applyGap (tiny, 100.0f, 48000.0, acc);
        EXPECT_EQ (peakLevel (tiny), 0.0f);
    }
}

TEST (FinishingStages, TailLengthsAndFades)
{
    struct Case { double len; int mode; double seconds; };
    // Tail seconds by mode and length: mode 1 gives 0.5, 3.0 and 0.25 for 1, 8 and 0.1 s; mode 2
    // gives 1.5, 6.0 and 0.6; 60 s in mode 2 gives the same 6.0 as 8 s, and mode 7 gives what mode
    // 1 gives at 1 s.
    const Case cases[] {
        { 1.0, 1, 0.5 }, { 1.0, 2, 1.5 }, { 8.0, 1, 3.0 }, { 8.0, 2, 6.0 },
        { 0.1, 1, 0.25 }, { 0.1, 2, 0.6 }, { 1.0, 7, 0.5 }, { 60.0, 2, 6.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (tailLengthSeconds (c.mode, c.len), c.seconds) << c.len << " " << c.mode;

    const auto phrase = test::noiseTake (2.0, 48000.0)->buffer;

    for (const float smooth : { 0.0f, 60.0f, 100.0f })
    {
        const auto tail = renderTail (phrase, 2, smooth, 2, ReverbTypeTuning::forType (2), 1.0, 120.0, 48000.0);
        // 72000 samples is the 1.5 s that mode 2 gives for a length of 1 s.
        ASSERT_EQ (tail.getNumSamples(), 72000);
        ASSERT_EQ (tail.getNumChannels(), 2);
        EXPECT_EQ (tail.getSample (0, 0), 0.0f);                       // r >= 1 gives v = 0 at i = 0
        // The last 100 samples stay under 1 % of the tail's peak, so at every smoothing the tail
        // fades to near silence.
        EXPECT_LT (tail.getMagnitude (0, 71900, 100), 0.01f * tail.getMagnitude (0, 0, 72000));
        EXPECT_GT (tail.getMagnitude (0, 0, 72000), 0.0f);
    }

    // A mono-shaped phrase shorter than the tail is still read whole.
    const auto shortPhrase = test::noiseTake (0.05, 48000.0)->buffer;
    const auto tail = renderTail (shortPhrase, 1, 60.0f, 0, ReverbTypeTuning::forType (0), 1.0, 120.0, 48000.0);
    // Mode 1 at 1 s gives 0.5 s, which is 24000 samples, even though the phrase has only 2400.
    EXPECT_EQ (tail.getNumSamples(), 24000);
    EXPECT_TRUE (test::allFiniteAndNormal (tail));
}

TEST (FinishingStages, HighAndLowPassOnlyInsideTheirRanges)
{
    const auto noise = test::noiseTake (0.2, 48000.0)->buffer;

    struct Case { float highPass, lowPass; double sr; bool changes; };
    // 20 Hz and 20000 Hz, and values just inside them, leave the signal bit-identical, while 19989
    // Hz at 48 kHz already changes it and 19990 does not. At 32 kHz the Nyquist limit is 16 kHz,
    // below a 19000 Hz low-pass, and that case expects no change.
    const Case cases[] {
        { 20.0f, 20000.0f, 48000.0, false },
        { 20.5f, 19990.0f, 48000.0, false },
        { 50.0f, 20000.0f, 48000.0, true },
        { 20.0f, 19000.0f, 44100.0, true },
        { 20.0f, 19000.0f, 32000.0, false },
        { 20.0f, 19989.0f, 48000.0, true },
    };

    for (const auto& c : cases)
    {
        auto b = noise;
        applyHighLowPass (b, c.highPass, c.lowPass, c.sr);
        EXPECT_EQ (! test::bitIdentical (b, noise), c.changes) << c.highPass << " " << c.lowPass << " " << c.sr;
    }

    // The high-pass takes DC away; the low-pass keeps it.
    auto dc = test::filledBuffer (2, 48000, 0.5f);
    applyHighLowPass (dc, 200.0f, 20000.0f, 48000.0);
    // By the last 8000 samples the 0.5 offset has decayed below 1e-4.
    EXPECT_LT (dc.getMagnitude (0, 40000, 8000), 1.0e-4f);

    auto lowDc = test::filledBuffer (2, 48000, 0.5f);
    applyHighLowPass (lowDc, 20.0f, 1000.0f, 48000.0);
    EXPECT_NEAR (lowDc.getSample (1, 47999), 0.5f, 1.0e-4f);
}

TEST (FinishingStages, StereoWidth)
{
    const auto noise = test::noiseTake (0.05, 48000.0)->buffer;

    auto same = noise;
    applyStereoWidth (same, 100.0f);
    EXPECT_TRUE (test::bitIdentical (same, noise));

    auto mono = noise;
    applyStereoWidth (mono, 0.0f);
    // Width 0 must make both channels byte-identical, not just close.
    EXPECT_EQ (std::memcmp (mono.getReadPointer (0), mono.getReadPointer (1), sizeof (float) * (size_t) mono.getNumSamples()), 0);

    // The result is the mid (l + r) / 2 plus and minus twice the side (l − r) / 2, so 200 doubles
    // the side; 500 is expected to give the same, as if the width stops at 200.
    for (const float wide : { 200.0f, 500.0f })
    {
        auto b = noise;
        applyStereoWidth (b, wide);
        const float l = noise.getSample (0, 10), r = noise.getSample (1, 10);
        EXPECT_FLOAT_EQ (b.getSample (0, 10), (l + r) * 0.5f + (l - r));
        EXPECT_FLOAT_EQ (b.getSample (1, 10), (l + r) * 0.5f - (l - r));
    }
}

TEST (FinishingStages, FinalFadesAndClipping)
{
    struct Case { int d, e, swellFade, tailFade; };
    // Each case gives the swell length, the tail length, and the expected fade lengths. The swell
    // fades over 72 samples (1.5 ms) when it is 48000 samples long and over 16 when it is 64. The
    // tail fades in over 10 of 40 samples and 16 of 100, and not at all when it is 3 samples or
    // empty.
    const Case cases[] { { 48000, 40, 72, 10 }, { 48000, 3, 72, 0 }, { 64, 100, 16, 16 }, { 48000, 0, 72, 0 } };

    for (const auto& c : cases)
    {
        auto swell = test::filledBuffer (2, c.d, 2.0f);
        // An empty tail also has no channels.
        auto tail = test::filledBuffer (c.e > 0 ? 2 : 0, c.e, -3.0f);
        applyFinalFades (swell, tail, 48000.0);

        // Filled with 2.0, the swell reads 1.0 just before its fade. Its last sample is expected
        // at 2 / fade, which is 2 / 72 ≈ 0.028 or 2 / 16 = 0.125, both under the clip.
        EXPECT_EQ (swell.getSample (0, c.d - c.swellFade - 1), 1.0f);
        EXPECT_NEAR (swell.getSample (1, c.d - 1), std::min (1.0f, 2.0f / (float) c.swellFade), 1.0e-6f) << c.d;
        EXPECT_LE (peakLevel (swell), 1.0f);

        if (c.e > 0)
        {
            // Filled with -3.0, the tail is clipped to -1.0. Its first sample is 0 where it fades
            // in, and its last sample is never faded.
            EXPECT_EQ (tail.getSample (0, 0), c.tailFade > 0 ? 0.0f : -1.0f) << c.e;
            EXPECT_EQ (tail.getSample (1, c.e - 1), -1.0f);
        }
    }

    juce::AudioBuffer<float> swell (2, 48000), tail (2, 0);
    swell.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (swell.getWritePointer (ch), 0.5f, 48000);
    applyFinalFades (swell, tail, 48000.0);
    // At 0.5 nothing is clipped, and the last sample is 0.5 × 1 / 72, the same final gain as
    // above.
    EXPECT_NEAR (swell.getSample (0, 47999), 0.5f / 72.0f, 1.0e-7f);
}
