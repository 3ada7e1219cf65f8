/*
 * Checks the effects the reverb types layer on the engine: the ping-pong echo's spacing, sides and
 * decay; the octave-up grain shifter's windows and pitch; Echo Back's delayed onset; and that
 * every type is fully wet and keeps its length. It also checks that a raised cancel flag leaves a
 * buffer untouched, and that skipping early input, or rendering only a buffer's end, reproduces
 * the output that is needed.
 */
#include "BufferHelpers.h"
#include "ReverbTypes.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace vesperon;

namespace
{
    // A stereo buffer of n samples, silent except for a 1.0 at sample 0 of one channel.
    juce::AudioBuffer<float> impulse (int n, int channel)
    {
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        b.setSample (channel, 0, 1.0f);
        return b;
    }

    std::vector<int> nonZeroIndices (const juce::AudioBuffer<float>& b, int channel)
    {
        std::vector<int> found;

        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample (channel, i) != 0.0f)
                found.push_back (i);

        return found;
    }
}

TEST (ReverbTypes, PingPongEchoSpacingSidesAndRepeats)
{
    struct Case { double bpm, sr; int spacing; };
    // The spacing is an eighth note, 30/bpm seconds: 120 BPM gives 12000 samples at 48 kHz and 97
    // BPM gives 13639 at 44.1 kHz. 10 BPM spaces repeats as 20 does (1.5 s) and 2000 BPM as 999
    // does (1441), so the spacing is clamped at both ends.
    const Case cases[] {
        { 120.0, 48000.0, 12000 }, { 10.0, 48000.0, 72000 }, { 20.0, 48000.0, 72000 },
        { 2000.0, 48000.0, 1441 }, { 999.0, 48000.0, 1441 }, { 97.0, 44100.0, 13639 },
    };

    for (const auto& c : cases)
    {
        // Twelve spacings leave room for all nine repeats.
        const int n = c.spacing * 12;
        auto b = impulse (n, 0);
        applyPingPongEcho (b, c.bpm, c.sr);

        // A left impulse: odd repeats on the right, even ones on the left, nine in all.
        const auto right = nonZeroIndices (b, 1);
        const auto left = nonZeroIndices (b, 0);
        ASSERT_EQ (right.size(), 5u) << c.bpm;
        ASSERT_EQ (left.size(), 4u) << c.bpm;

        float gain = 1.0f;

        for (int k = 1; k <= 9; ++k)
        {
            // Each repeat is 0.62 times the one before, so repeat k has gain 0.62^k.
            gain *= 0.62f;
            const auto& side = (k % 2) == 1 ? right : left;
            EXPECT_EQ (side[(size_t) ((k - 1) / 2)], k * c.spacing) << c.bpm << " repeat " << k;
            EXPECT_FLOAT_EQ (b.getSample ((k % 2) == 1 ? 1 : 0, k * c.spacing), gain);
        }
    }

    // Shorter than one eighth note: nothing but silence.
    auto shortBuffer = test::noiseTake (0.2, 48000.0)->buffer;
    // 0.2 s is 9600 samples, under the 12000 of an eighth note at 120 BPM, so no repeat lands and
    // the dry signal is gone.
    applyPingPongEcho (shortBuffer, 120.0, 48000.0);
    EXPECT_EQ (peakLevel (shortBuffer), 0.0f);
}

TEST (ReverbTypes, OctaveUpGrainsSumToOneAndThinOutAtTheEnd)
{
    struct Case { double sr; int grain; };

    // Grains are 60 ms (2880 samples at 48 kHz, 2646 at 44.1 kHz); at 200 Hz, 60 ms would be 12
    // samples, yet 32 are expected, so grain length has a floor.
    for (const auto& c : { Case { 48000.0, 2880 }, Case { 44100.0, 2646 }, Case { 200.0, 32 } })
    {
        const int n = c.grain * 10;
        auto b = test::filledBuffer (2, n, 1.0f);
        shiftOctaveUp (b, c.sr);

        // Half-overlapping periodic Hann windows sum to one once two grains overlap.
        for (int i = c.grain / 2; i < n / 2; i += 7)
            ASSERT_NEAR (b.getSample (0, i), 1.0f, 1.0e-5f) << c.sr << " at " << i;

        // At a quarter grain the Hann window is 0.5 − 0.5·cos(π/2) = 0.5.
        const int quarter = c.grain / 4;   // only the first grain's rising half reaches here
        EXPECT_NEAR (b.getSample (1, quarter), 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * quarter / c.grain), 1.0e-6);
        EXPECT_EQ (b.getSample (0, 0), 0.0f);
        EXPECT_EQ (b.getSample (0, n - 1), 0.0f);
        EXPECT_EQ (b.getNumSamples(), n);
    }

    // A sine comes out an octave up: twice the zero crossings over the well-covered part.
    const int n = 48000;
    juce::AudioBuffer<float> sine (2, n);

    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch)
            sine.setSample (ch, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * i / 48000.0));

    shiftOctaveUp (sine, 48000.0);
    int crossings = 0;

    // Counting starts after the first grain, where grains fully overlap.
    for (int i = 2880; i < 20880; ++i)
        crossings += (sine.getSample (0, i - 1) < 0.0f) != (sine.getSample (0, i) < 0.0f) ? 1 : 0;

    // 100 Hz shifted up to 200 Hz crosses zero 400 times a second, so 18000 samples at 48 kHz give
    // 150 crossings, within 4.
    EXPECT_NEAR (crossings, 2 * 2 * 100 * 18000 / 48000, 4);
}

TEST (ReverbTypes, EchoBackHasNoUndelayedSignal)
{
    auto b = impulse (48000, 0);
    b.setSample (1, 0, 1.0f);
    // Type 7 at 120 BPM: its first 12000 samples (an eighth note) must be exactly silent, even
    // though both channels got an impulse.
    applyReverbType (b, 7, ReverbTypeTuning::forType (7), 2.0f, 120.0, 48000.0);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 12000; ++i)
            ASSERT_EQ (b.getSample (ch, i), 0.0f) << ch << " " << i;

    EXPECT_GT (peakLevel (b), 0.5f);
}

TEST (ReverbTypes, EveryTypeIsFullyWetAndKeepsTheLength)
{
    for (int type = -1; type <= 8; ++type)
    {
        const auto tuning = ReverbTypeTuning::forType (type);
        auto b = impulse (24000, 0);
        applyReverbType (b, type, tuning, 1.0f, 120.0, 48000.0);
        ASSERT_EQ (b.getNumSamples(), 24000);
        // Sample 0 held the impulse, so a zero here shows that no dry signal passes.
        EXPECT_EQ (b.getSample (0, 0), 0.0f) << type;
        EXPECT_GT (peakLevel (b), 0.0f) << type;
        EXPECT_TRUE (test::allFiniteAndNormal (b)) << type;
    }

    // Outside 0..7 is a plain engine pass.
    auto outside = test::noiseTake (0.1, 48000.0)->buffer;
    auto plain = outside;
    applyReverbType (outside, 8, ReverbTypeTuning::forType (8), 1.0f, 120.0, 48000.0);
    // Type 8 must equal a plain engine pass with the plate tuning, bit for bit.
    runReverbEngine (plain, 48000.0, ReverbTypeTuning::forType (3), 1.0f);
    EXPECT_TRUE (test::bitIdentical (outside, plain));
}

TEST (ReverbTypes, ARaisedCancelFlagStopsTheEngineBeforeItsFirstBlock)
{
    CancelFlag cancel { true };
    CancelCheck check (&cancel);
    auto b = test::noiseTake (1.0, 48000.0)->buffer;
    const auto before = b;
    // The flag is raised before the call, so no block runs and the buffer is unchanged.
    runReverbEngine (b, 48000.0, ReverbTypeTuning::forType (3), 1.0f, &check);
    EXPECT_TRUE (test::bitIdentical (b, before));
}

TEST (ReverbTypes, SkippingInputOlderThanTheReverbMemoryKeepsTheNeededOutput)
{
    const double sr = 16000.0;
    const float decay = 0.3f;
    const int firstNeeded = 70000;   // Shimmer's first layer still skips its first 34000 samples
    const auto noise = test::noiseTake (5.0, sr, 0.8f)->buffer;

    // Both figures are 2.5 decay times in samples: 0.3 s × 16000 × 2.5 = 12000, and 0.01 s counts
    // as 0.05 s, giving 2000.
    EXPECT_NEAR (reverbMemorySamples (decay, sr), 12000, 1);
    EXPECT_NEAR (reverbMemorySamples (0.01f, sr), 2000, 1);   // the engine's 0.05 s floor

    for (int type = 0; type < numReverbTypes; ++type)
    {
        const auto tuning = ReverbTypeTuning::forType (type);
        auto full = noise, skipped = noise;
        applyReverbType (full, type, tuning, decay, 120.0, sr);
        // The extra arguments are no cancel check and the first sample whose output is needed.
        applyReverbType (skipped, type, tuning, decay, 120.0, sr, nullptr, firstNeeded);

        float worst = 0.0f;

        for (int c = 0; c < 2; ++c)
            for (int i = firstNeeded; i < full.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (full.getSample (c, i) - skipped.getSample (c, i)));

        // Past firstNeeded, the skipped run must match the full run to a millionth of the full
        // run's peak there.
        EXPECT_LT (worst, 1.0e-6f * full.getMagnitude (firstNeeded, full.getNumSamples() - firstNeeded)) << reverbTypeName (type);

        // The skip really happened: the ignored start is silent, where the full run is not.
        EXPECT_EQ (skipped.getMagnitude (0, 0, 1000), 0.0f) << reverbTypeName (type);

        // A buffer holding only the end of the signal, from the start its lookback needs
        // (on its grid), gives the same output when told where it starts.
        const auto grid = (juce::int64) reverbTypeStartGrid (type, sr);
        // Backs off from firstNeeded by the type's lookback, clamps at zero and rounds down to a
        // multiple of the type's start grid.
        const auto first = std::max ((juce::int64) 0, firstNeeded - reverbTypeLookback (type, decay, 120.0, sr)) / grid * grid;
        ASSERT_GT (first, 0) << reverbTypeName (type);
        const int length = noise.getNumSamples() - (int) first;
        juce::AudioBuffer<float> end (2, length);

        for (int c = 0; c < 2; ++c)
            end.copyFrom (c, 0, noise, c, (int) first, length);

        // The skip is now counted from the start of the shorter buffer, and first tells the type
        // where in the signal that buffer begins.
        applyReverbType (end, type, tuning, decay, 120.0, sr, nullptr, firstNeeded - (int) first, first);

        for (int c = 0; c < 2; ++c)
            for (int i = firstNeeded; i < full.getNumSamples(); ++i)
                ASSERT_NEAR (end.getSample (c, i - (int) first), skipped.getSample (c, i), 1.0e-6f) << reverbTypeName (type) << " " << i;
    }
}
