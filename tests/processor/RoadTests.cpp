/*
 * Drives a single processor on the calling thread from capture to preview. A play head reports
 * rolling at 100 BPM while processBlock takes a decaying tone, and then reports stopped for one
 * block. pumpUntil then waits first for the take and then for a render with a swell, and silent
 * blocks follow startPreview until the preview ends or a bound is reached.
 */
#include "TestSupport.h"
#include "MessageLoop.h"

#include <cmath>

using namespace vesperon;
using vesperon::test::pumpUntil;

// From the track to the ear: a phrase played while the transport rolls, the stop, the
// timer collecting it, the render arriving, and the preview heard on top of the input.
TEST (Road, OnePhraseFromCaptureToAudiblePreview)
{
    test::ScratchFolders folders;
    test::TestPlayHead head;
    VesperonProcessor p;
    constexpr int block = 512;
    constexpr double rate = 44100.0;
    p.setPlayConfigDetails (2, 2, rate, block);
    p.prepareToPlay (rate, block);
    p.setPlayHead (&head);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int t = 0;

    head.set (true, 100.0);

    // 80 blocks × 512 = 40960 frames, which at 44100 Hz is about 0.93 s.
    for (int b = 0; b < 80; ++b)   // about 0.9 s: a decaying 220 Hz note
    {
        for (int i = 0; i < block; ++i, ++t)
        {
            const auto s = 0.5f * std::exp (-static_cast<float> (t) / 20000.0f)
                         * std::cos (2.0f * juce::MathConstants<float>::pi * 220.0f * static_cast<float> (t) / static_cast<float> (rate));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }

        p.processBlock (buffer, midi);
    }

    EXPECT_EQ (p.inputCapture.state.load(), InputCapture::Recording);

    head.set (false, 100.0);
    buffer.clear();
    // One silent block with the transport stopped ends the recording, and it is not part of the
    // take.
    p.processBlock (buffer, midi);

    ASSERT_TRUE (pumpUntil ([&] { return p.getTake() != nullptr; }));
    EXPECT_EQ (p.getTake()->sampleRate, rate);
    EXPECT_EQ (p.getTake()->buffer.getNumSamples(), 80 * block);

    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto r = p.getCurrentResult();
        return r != nullptr && r->swell.getNumSamples() > 0;
    })) << "no render with a swell arrived";

    const auto result = p.getCurrentResult();
    EXPECT_EQ (result->sampleRate, rate);
    EXPECT_DOUBLE_EQ (result->bpm, 100.0);

    p.startPreview();
    float loudest = 0.0f;

    for (int b = 0; b < 2000; ++b)
    {
        // The input is cleared, so anything heard in the block comes from the preview.
        buffer.clear();
        p.processBlock (buffer, midi);
        loudest = std::max (loudest, buffer.getMagnitude (0, block));

        if (! p.previewPlaying.load())
            break;
    }

    EXPECT_GT (loudest, 0.001f);
    p.setPlayHead (nullptr);
}
