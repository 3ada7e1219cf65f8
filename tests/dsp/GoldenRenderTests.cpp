// Stored renders that every later change of the renderer must keep. Run with
// VESPERON_REGENERATE_GOLDEN=1 to write them afresh after an intended change of sound.
#include "RenderPipeline.h"
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace vesperon;

namespace
{
    // Renders and stored files both use this rate; changing it changes every file's length and
    // needs a regeneration.
    constexpr double goldenRate = 16000.0;

    // 16-bit files quantise by 1.5e-5; the rest of the margin is for compilers and
    // sanitiser builds that round differently deep inside the reverb loops.
    constexpr float tolerance = 2.0e-4f;

    // One stored render: the file stem, the changes made to the default settings, and the length
    // of the take.
    struct GoldenCase
    {
        const char* file;
        std::function<void (RenderSettings&)> change;
        double takeSeconds = 0.25;   // longer takes reach the reverb's skip of old input
    };

    // Built once, on the first call, as a function-local static and shared by later calls.
    const std::vector<GoldenCase>& goldenCases()
    {
        // The cases cover reverb types 0 to 7 with different sets of modules; the three long_take
        // cases use 3 s takes instead of 0.25 s.
        static const std::vector<GoldenCase> cases {
            { "room_sixteenth", [] (RenderSettings& s) { s.reverbType = 0; s.lengthSync = 0; } },
            { "chamber_riser_sat_tail", [] (RenderSettings& s)
              {
                  s.reverbType = 1; s.lengthSync = 1; s.riserOn = true; s.riserPitch = -7.0f;
                  s.satOn = true; s.satDrive = 70.0f; s.satMix = 60.0f; s.tailMode = 1;
              } },
            { "hall_sweep_mod_filters", [] (RenderSettings& s)
              {
                  s.reverbType = 2; s.lengthSync = 1; s.sweepOn = true; s.sweepFrom = 300.0f; s.modOn = true;
                  s.modDepth = 80.0f; s.lowCut = 2; s.lowPass = 5000.0f; s.width = 50.0f; s.curve = 1;
              } },
            { "plate_trem_gate_reverb", [] (RenderSettings& s)
              {
                  s.reverbType = 3; s.lengthSync = 1; s.tremOn = true; s.tremRate = 4; s.gateOn = true;
                  s.gatePattern = 0xA5A5; s.gateRate = 2; s.reVerb = 50.0f; s.tailMode = 2; s.highPass = 150.0f;
              } },
            { "cathedral_freeze_first_overlap", [] (RenderSettings& s)
              {
                  s.reverbType = 4; s.lengthSync = 0; s.freezeOn = true; s.freezeHold = 90.0f;
                  s.moduleOrder = { 6, 0, 1, 2, 3, 4, 5 }; s.gapMs = -20.0f;
              } },
            { "bloom_curve_gap_level", [] (RenderSettings& s)
              {
                  s.reverbType = 5; s.lengthSync = 1; s.curve = 3; s.shape = 80.0f; s.gapMs = 30.0f; s.level = -6.0f;
                  s.freezeOn = true;
              } },
            { "shimmer_everything", [] (RenderSettings& s)
              {
                  s.reverbType = 6; s.lengthSync = 0; s.bpm = 100.0; s.tailMode = 2; s.reVerb = 50.0f;
                  s.riserOn = s.satOn = s.sweepOn = s.modOn = s.tremOn = s.gateOn = s.freezeOn = true;
                  s.gatePattern = 0xF0F0; s.moduleOrder = { 3, 1, 0, 6, 2, 5, 4 };
              } },
            { "echo_back_free_wide", [] (RenderSettings& s)
              {
                  s.reverbType = 7; s.lengthIsSync = false; s.lengthMs = 150.0f; s.bpm = 240.0; s.curve = 2;
                  s.tailMode = 1; s.tailSmooth = 20.0f; s.width = 150.0f;
              } },
            { "long_take_plate", [] (RenderSettings& s) { s.lengthSync = 0; s.bpm = 240.0; }, 3.0 },
            { "long_take_shimmer", [] (RenderSettings& s) { s.reverbType = 6; s.lengthSync = 0; s.bpm = 240.0; }, 3.0 },
            { "long_take_echo_back", [] (RenderSettings& s) { s.reverbType = 7; s.lengthSync = 0; s.bpm = 240.0; }, 3.0 },
        };

        return cases;
    }

    juce::AudioBuffer<float> renderCase (const GoldenCase& c)
    {
        RenderSettings s;
        // The rate is set before the case's change, so a case could override it; none of the cases
        // above do.
        s.sampleRate = goldenRate;
        c.change (s);
        // Each case gets a fresh pluck take, rendered with the default overload.
        const auto r = renderSwell (*test::pluckTake (c.takeSeconds, goldenRate), s);

        // The swell followed by the tail; the phrase buffer is the take plus that tail.
        juce::AudioBuffer<float> joined (2, r.swell.getNumSamples() + r.tail.getNumSamples());

        // Two channels are copied, so the swell, and the tail when it is not empty, must have at
        // least two.
        for (int ch = 0; ch < 2; ++ch)
        {
            joined.copyFrom (ch, 0, r.swell, ch, 0, r.swell.getNumSamples());

            // The tail can be empty, and then joined holds the swell alone.
            if (r.tail.getNumSamples() > 0)
                joined.copyFrom (ch, r.swell.getNumSamples(), r.tail, ch, 0, r.tail.getNumSamples());
        }

        return joined;
    }

    juce::File goldenFile (const GoldenCase& c)
    {
        return juce::File (VESPERON_TEST_DATA_DIR).getChildFile (juce::String ("golden_") + c.file + ".wav");
    }

    bool regenerating()
    {
        const char* flag = std::getenv ("VESPERON_REGENERATE_GOLDEN");
        // Only the exact value 1 turns regeneration on; when the variable is unset or holds any
        // other value, the test compares.
        return flag != nullptr && juce::String (flag) == "1";
    }
}

TEST (GoldenRenders, MatchTheStoredFiles)
{
    juce::WavAudioFormat wav;

    for (const auto& c : goldenCases())
    {
        const auto rendered = renderCase (c);
        const auto file = goldenFile (c);

        // Regenerating writes each file and skips the comparison, so a pass in this mode says
        // nothing about the sound.
        if (regenerating())
        {
            file.getParentDirectory().createDirectory();
            // JUCE's createOutputStream writes after the end of an existing file, so the old file
            // is removed first.
            file.deleteFile();
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
            ASSERT_NE (stream, nullptr) << file.getFullPathName();
            // 16-bit stereo at goldenRate, with no metadata.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), goldenRate, 2, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            // The writer now owns the stream. The stream is released only once the writer exists,
            // so if creating the writer fails, the unique_ptr still deletes the stream.
            stream.release();
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (rendered, 0, rendered.getNumSamples()));
            // The writer is destroyed when this iteration ends, which flushes the file.
            continue;
        }

        ASSERT_TRUE (file.existsAsFile()) << "missing " << file.getFullPathName();
        // The reader is given ownership of the input stream.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << "unreadable " << file.getFullPathName();
        // Lengths must match exactly before any samples are compared, so a change in render length
        // fails here.
        ASSERT_EQ (reader->lengthInSamples, rendered.getNumSamples()) << c.file;
        ASSERT_EQ (reader->numChannels, 2u);

        juce::AudioBuffer<float> stored (2, (int) reader->lengthInSamples);
        // Reads both channels of the whole file, from its start, into stored.
        ASSERT_TRUE (reader->read (&stored, 0, stored.getNumSamples(), 0, true, true));

        // The largest sample difference must stay below 2e-4.
        EXPECT_LT (test::maxDifference (stored, rendered), tolerance) << c.file;
        // Guards against a silent render matching a silent stored file: the peak over both
        // channels must exceed 0.1.
        EXPECT_GT (rendered.getMagnitude (0, rendered.getNumSamples()), 0.1f) << c.file;
    }
}
