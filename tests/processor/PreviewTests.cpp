/*
 * Tests the processor's preview playback and its input pass-through. Each test builds a stereo 48
 * kHz processor with a test play head and an empty 480-sample take. It then feeds silent blocks
 * through processBlock and compares the output, sample by sample, with the swell and phrase
 * buffers of a render result. Because the input is silence, any non-zero output must come from the
 * preview. Later tests change the channel layout, the result or the take while playing, and check
 * the published host tempo and time-signature values.
 */
#include "TestSupport.h"

using namespace vesperon;

namespace
{
    // Samples per block. play(n) therefore yields n * 256 samples, and the progress and
    // loop-position numbers below are multiples of it.
    constexpr int block = 256;

    struct Preview : ::testing::Test
    {
        Preview()
        {
            p.setPlayConfigDetails (2, 2, 48000.0, block);
            p.prepareToPlay (48000.0, block);
            p.setPlayHead (&head);
            head.set (false);
            auto take = dsp::makeSharedTake();
            take->buffer.setSize (2, 480);
            take->buffer.clear();
            p.setTake (take);
        }

        // Detaches the fixture's play head from the processor before the members are destroyed.
        ~Preview() override { p.setPlayHead (nullptr); }

        // One block of silence through the processor; returns what came out.
        juce::AudioBuffer<float> silentBlock (int channels = 2, int n = block)
        {
            juce::AudioBuffer<float> buffer (channels, n);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            return buffer;
        }

        // The preview as it sounds: the output of consecutive silent blocks, left channel.
        std::vector<float> play (int blocks)
        {
            std::vector<float> out;

            // For example, play(3) returns 768 left-channel samples, block after block in order.
            for (int b = 0; b < blocks; ++b)
            {
                const auto o = silentBlock();

                for (int i = 0; i < block; ++i)
                    out.push_back (o.getSample (0, i));
            }

            return out;
        }

        // Members are built in declaration order, so folders and head exist before p is
        // constructed.
        test::ScratchFolders folders;
        test::TestPlayHead head;
        VesperonProcessor p;
    };
}

TEST_F (Preview, InputPassesThroughBitExactAndMonoIsSpreadToStereo)
{
    // A fixed seed gives the same noise in [-1, 1) on every run.
    juce::Random random (3);
    juce::AudioBuffer<float> in (2, block);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            in.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    auto buffer = in;
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    // memcmp demands bit-exact output, which is stricter than float equality.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), in.getReadPointer (c), sizeof (float) * block), 0);

    // One input channel, two outputs. Channel 1 still holds the right-channel noise, which differs
    // from the left, so the check on 79 proves it was overwritten with channel 0.
    p.setPlayConfigDetails (1, 2, 48000.0, block);
    juce::AudioBuffer<float> monoIn (2, block);
    monoIn.copyFrom (0, 0, in, 0, 0, block);
    monoIn.copyFrom (1, 0, in, 1, 0, block);   // whatever the host left in channel 1 is replaced
    p.processBlock (monoIn, midi);
    EXPECT_EQ (std::memcmp (monoIn.getReadPointer (1), in.getReadPointer (0), sizeof (float) * block), 0);
    EXPECT_EQ (std::memcmp (monoIn.getReadPointer (0), in.getReadPointer (0), sizeof (float) * block), 0);
}

TEST_F (Preview, PlaysSwellThenPhraseOnceAndStopsInTheBlockWhereThePhraseEnds)
{
    const auto result = test::makeResult (300, 200, 50, 1);
    p.setRenderResult (result);
    p.startPreview();
    // 768 samples: swell at 0-299, phrase at 300-499, then silence. The phrase ends at sample 500,
    // inside block 1 (256-511), so playback is already off after that block.
    const auto out = play (3);

    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (out[static_cast<size_t> (i)], result->swell.getSample (0, i)) << i;

    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (out[static_cast<size_t> (300 + i)], result->phrase.getSample (0, i)) << i;

    for (size_t i = 500; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    EXPECT_FALSE (p.previewPlaying.load());

    // The right channel carries the result's right channel.
    p.startPreview();
    const auto o = silentBlock();
    EXPECT_EQ (o.getSample (1, 7), result->swell.getSample (1, 7));
}

TEST_F (Preview, LoopingWrapsInsideTheBlockAndAMonoOutputGetsTheLeftChannel)
{
    // Loop length is 100 + 50 = 150 samples, so 512 samples wrap at 150, 300 and 450, all
    // mid-block.
    const auto result = test::makeResult (100, 50, 0, 1);
    p.setRenderResult (result);
    p.previewLoop.store (true);
    p.startPreview();
    const auto out = play (2);

    for (size_t i = 0; i < out.size(); ++i)
    {
        const int pos = static_cast<int> (i % 150);
        const float want = pos < 100 ? result->swell.getSample (0, pos) : result->phrase.getSample (0, pos - 100);
        ASSERT_EQ (out[i], want) << i;
    }

    EXPECT_TRUE (p.previewPlaying.load());
    // 512 % 150 = 62.
    EXPECT_EQ (p.previewPosition.load(), (2 * block) % 150);

    p.setPlayConfigDetails (1, 1, 48000.0, block);
    p.stopPreview();
    p.startPreview();   // stop and start before one block: restart from 0
    const auto mono = silentBlock (1);
    EXPECT_EQ (mono.getSample (0, 0), result->swell.getSample (0, 0));
    // Sample 120 lies 20 samples past the 100-sample swell.
    EXPECT_EQ (mono.getSample (0, 120), result->phrase.getSample (0, 20));
}

TEST_F (Preview, ProgressAndANewResultWhilePlaying)
{
    p.setRenderResult (test::makeResult (4 * block, 4 * block, 0, 1));
    // Before startPreview both fields are -1.
    EXPECT_EQ (p.getPreviewProgress(), std::make_pair (-1.0f, -1.0f));

    p.startPreview();
    silentBlock();
    // 256 of the 1024 swell samples have played, so the first field is 0.25.
    EXPECT_EQ (p.getPreviewProgress(), std::make_pair (0.25f, -1.0f));

    for (int b = 0; b < 4; ++b)
        silentBlock();

    const auto afterSwell = p.getPreviewProgress();
    EXPECT_EQ (afterSwell.first, -1.0f);
    // After 5 blocks, 1280 - 1024 = 256 samples into the phrase. That position is reported as
    // seconds, 256 / 48000, and the swell fraction reads -1.
    EXPECT_FLOAT_EQ (afterSwell.second, static_cast<float> (block) / 48000.0f);

    // A shorter result arrives: the position carries on and the preview ends at once.
    p.setRenderResult (test::makeResult (block, block, 0, 2));
    // The new result is 512 samples long, but the position is already 1280, so nothing plays and
    // the preview stops.
    const auto o = silentBlock();
    EXPECT_EQ (o.getSample (0, 0), 0.0f);
    EXPECT_FALSE (p.previewPlaying.load());
}

TEST_F (Preview, ClearTakeStopsPlaybackWithinOneBlock)
{
    // A 2560-sample swell keeps playback running after the first block.
    p.setRenderResult (test::makeResult (10 * block, block, 0, 1));
    p.startPreview();
    silentBlock();
    ASSERT_TRUE (p.previewPlaying.load());

    p.clearTake();
    const auto o = silentBlock();
    EXPECT_FALSE (p.previewPlaying.load());
    EXPECT_EQ (o.getMagnitude (0, block), 0.0f);
    EXPECT_EQ (p.previewSwellLength.load(), 0);
}

TEST_F (Preview, HostValuesArePublishedAndKeptWhenTheHostSendsNothingUsable)
{
    head.set (true, 128.5, juce::AudioPlayHead::TimeSignature { 7, 8 });
    silentBlock();
    EXPECT_EQ (p.hostBpm.load(), 128.5);
    EXPECT_EQ (p.hostTimeSignatureNumerator.load(), 7);
    EXPECT_EQ (p.hostTimeSignatureDenominator.load(), 8);
    EXPECT_TRUE (p.hostPositionKnown.load());

    // Zero, 1, negative, infinite and NaN tempos are all ignored, so the last good value stays
    // published.
    const double unusable[] { 0.0, 1.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };

    for (double bpm : unusable)
    {
        head.set (true, bpm, juce::AudioPlayHead::TimeSignature { 0, 0 });
        silentBlock();
        EXPECT_EQ (p.hostBpm.load(), 128.5) << bpm;
    }

    // A 0/0 signature is published as 1/1.
    EXPECT_EQ (p.hostTimeSignatureNumerator.load(), 1);
    EXPECT_EQ (p.hostTimeSignatureDenominator.load(), 1);

    head.set (true, juce::nullopt, juce::nullopt);
    silentBlock();
    EXPECT_EQ (p.hostBpm.load(), 128.5);

    // With no position, and below with no play head at all, hostPositionKnown is false.
    head.position = juce::nullopt;
    silentBlock();
    EXPECT_FALSE (p.hostPositionKnown.load());

    p.setPlayHead (nullptr);
    silentBlock();
    EXPECT_FALSE (p.hostPositionKnown.load());
}
