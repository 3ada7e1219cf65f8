#include "InputCapture.h"

#include <gtest/gtest.h>

using vesperon::InputCapture;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;

    // Feeds blocks of one constant level to the capture, as the audio thread does.
    struct Feeder
    {
        InputCapture capture;
        juce::AudioBuffer<float> input { 2, block };

        Feeder() { capture.prepare (rate, 10.0); }

        void blocks (int count, float left, float right, bool armed, bool positionKnown, bool playing)
        {
            for (int b = 0; b < count; ++b)
            {
                for (int i = 0; i < block; ++i)
                {
                    // A small alternation keeps the level constant but the samples honest.
                    const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
                    input.setSample (0, i, sign * left);
                    input.setSample (1, i, sign * right);
                }

                capture.process (input, block, armed, positionKnown, playing);
            }
        }

        int state() const { return capture.state.load(); }
    };
}

TEST (InputCapture, WithTransportRecordsFromFirstAudibleFrameUntilStop)
{
    Feeder f;
    f.blocks (5, 0.5f, 0.5f, true, true, false);   // transport stands: nothing
    EXPECT_EQ (f.state(), InputCapture::Listening);
    EXPECT_EQ (f.capture.writePos.load(), 0);

    f.blocks (2, 0.0f, 0.0f, true, true, true);    // rolling but silent
    EXPECT_EQ (f.state(), InputCapture::Listening);

    // Signal starts mid-block: frames before it are not recorded.
    juce::AudioBuffer<float> in (2, block);
    in.clear();

    for (int i = 100; i < block; ++i)
        in.setSample (0, i, 0.4f);

    f.capture.process (in, block, true, true, true);
    EXPECT_EQ (f.state(), InputCapture::Recording);
    EXPECT_EQ (f.capture.writePos.load(), block - 100);

    f.blocks (10, 0.2f, 0.1f, true, true, true);
    f.blocks (1, 0.0f, 0.0f, true, true, true);     // silence never ends it with a position
    EXPECT_EQ (f.state(), InputCapture::Recording);

    f.blocks (1, 0.3f, 0.3f, true, true, false);    // stop edge
    EXPECT_EQ (f.state(), InputCapture::Finished);

    juce::AudioBuffer<float> take;
    ASSERT_TRUE (f.capture.collectTake (take));
    EXPECT_EQ (take.getNumChannels(), 2);
    EXPECT_EQ (take.getNumSamples(), (block - 100) + 10 * block);   // trailing silent block trimmed
    EXPECT_FLOAT_EQ (take.getSample (0, 0), 0.4f);
    EXPECT_FLOAT_EQ (take.getSample (1, 0), 0.0f);
    EXPECT_EQ (f.state(), InputCapture::Listening);
    EXPECT_FALSE (f.capture.collectTake (take));
}

TEST (InputCapture, FullBufferStartsNoSecondRecordingUntilTheNextRoll)
{
    Feeder f;
    f.capture.prepare (rate, 0.1);   // 4800 frames fill quickly; same logic as 10 s
    f.blocks (10, 0.5f, 0.5f, true, true, true);
    ASSERT_EQ (f.state(), InputCapture::Finished);
    EXPECT_EQ (f.capture.writePos.load(), 4800);

    juce::AudioBuffer<float> take;
    ASSERT_TRUE (f.capture.collectTake (take));
    EXPECT_EQ (take.getNumSamples(), 4800);

    f.blocks (20, 0.5f, 0.5f, true, true, true);     // still the same roll
    EXPECT_EQ (f.state(), InputCapture::Listening);
    EXPECT_EQ (f.capture.writePos.load(), 0);

    f.blocks (1, 0.5f, 0.5f, true, true, false);     // stop ...
    f.blocks (1, 0.5f, 0.5f, true, true, true);      // ... and play again
    EXPECT_EQ (f.state(), InputCapture::Recording);
}

TEST (InputCapture, WithoutPositionRecordsOnSignalAndEndsAfterOneAndAHalfSecondsOfSilence)
{
    Feeder f;
    f.blocks (20, 0.5f, 0.5f, true, false, false);   // playing flag false, no position: records anyway
    EXPECT_EQ (f.state(), InputCapture::Recording);

    f.blocks (150, 0.0005f, 0.0f, true, false, false);   // exactly 1.5 s below 0.001: not yet over
    EXPECT_EQ (f.state(), InputCapture::Recording);

    f.blocks (1, 0.0f, 0.0f, true, false, false);
    EXPECT_EQ (f.state(), InputCapture::Finished);

    juce::AudioBuffer<float> take;
    ASSERT_TRUE (f.capture.collectTake (take));
    EXPECT_EQ (take.getNumSamples(), 20 * block);        // the silent tail is trimmed away
}

TEST (InputCapture, CaptureSwitchAndShortRecordings)
{
    Feeder f;
    f.blocks (1, 0.0f, 0.0f, false, true, true);
    EXPECT_EQ (f.state(), InputCapture::Idle);           // off while listening

    f.blocks (1, 0.5f, 0.5f, true, true, true);          // on again: records in the same block
    EXPECT_EQ (f.state(), InputCapture::Recording);

    f.blocks (5, 0.5f, 0.5f, true, true, true);
    f.blocks (1, 0.5f, 0.5f, false, true, true);         // off during a recording keeps it
    EXPECT_EQ (f.state(), InputCapture::Finished);
    f.blocks (3, 0.5f, 0.5f, true, true, true);          // nothing moves until collected
    EXPECT_EQ (f.capture.writePos.load(), 6 * block);

    juce::AudioBuffer<float> take;
    EXPECT_TRUE (f.capture.collectTake (take));
    EXPECT_EQ (take.getNumSamples(), 6 * block);

    // 40 ms of signal (1920 frames) is under the 50 ms minimum: dropped, listening again.
    Feeder s;
    s.blocks (4, 0.5f, 0.5f, true, true, true);
    s.blocks (1, 0.0f, 0.0f, true, true, true);
    s.blocks (1, 0.0f, 0.0f, true, true, false);
    ASSERT_EQ (s.state(), InputCapture::Finished);
    juce::AudioBuffer<float> untouched (1, 7);
    EXPECT_FALSE (s.capture.collectTake (untouched));
    EXPECT_EQ (untouched.getNumSamples(), 7);
    EXPECT_EQ (s.state(), InputCapture::Listening);
}

TEST (InputCapture, MonoInputGivesEqualChannelsAndPrepareDiscardsARecording)
{
    InputCapture capture;
    capture.prepare (rate, 10.0);
    juce::AudioBuffer<float> mono (1, block);

    for (int i = 0; i < block; ++i)
        mono.setSample (0, i, 0.1f + 0.001f * static_cast<float> (i % 50));

    for (int b = 0; b < 10; ++b)
        capture.process (mono, block, true, false, false);

    capture.process (mono, block, false, false, false);
    juce::AudioBuffer<float> take;
    ASSERT_TRUE (capture.collectTake (take));

    for (int i = 0; i < take.getNumSamples(); ++i)
        ASSERT_EQ (take.getSample (0, i), take.getSample (1, i));

    for (int b = 0; b < 3; ++b)
        capture.process (mono, block, true, false, false);

    ASSERT_EQ (capture.state.load(), InputCapture::Recording);
    capture.prepare (44100.0, 10.0);
    EXPECT_EQ (capture.state.load(), InputCapture::Listening);
    EXPECT_EQ (capture.writePos.load(), 0);
    EXPECT_EQ (capture.getSampleRate(), 44100.0);
}
