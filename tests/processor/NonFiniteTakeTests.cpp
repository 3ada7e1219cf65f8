// A phrase with one NaN, infinite or absurdly large sample, from the host's input or
// from a float file, makes the same take as the phrase with silence there, and
// everything made of it stays finite and centred.
#include "RenderPipeline.h"
#include "SoundFiles.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vesperon;

namespace
{
    constexpr int rate = 16000;
    constexpr int block = 512;
    constexpr int phraseFrames = 2000;   // an eighth of a second
    // Reverb types 0 to 7 are each rendered for every case.
    constexpr int reverbTypes = 8;

    // Two decaying tones whose samples are whole steps of 1/32767, so the 16 bits of a
    // saved take hold them exactly.
    juce::AudioBuffer<float> makePhrase()
    {
        juce::AudioBuffer<float> phrase (2, phraseFrames);
        // Rounds to the nearest multiple of 1/32767, so 16-bit storage and reloading give back the
        // same floats.
        const auto step = [] (double v) { return static_cast<float> (std::lround (v * 32767.0)) / 32767.0f; };

        for (int i = 0; i < phraseFrames; ++i)
        {
            const double t = i / static_cast<double> (rate);
            // The envelope falls from 1 to e^-3, about 0.05, over the phrase.
            const double envelope = std::exp (-3.0 * i / phraseFrames);
            phrase.setSample (0, i, step (0.5 * envelope * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t)));
            phrase.setSample (1, i, step (0.4 * envelope * std::sin (juce::MathConstants<double>::twoPi * 550.0 * t + 0.3)));
        }

        return phrase;
    }

    // Compares the bytes of the floats, which is stricter than ==: any difference in the bits
    // fails, and so does any difference in shape.
    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
                return false;

        return true;
    }

    // Finite everywhere, and no channel sits off centre: a NaN that reached the reverb
    // used to leave the whole swell at +1.
    void expectFiniteAndCentred (const float* samples, int n, int stride, const juce::String& what)
    {
        // Reads n samples spaced stride apart, each of which must be finite; their mean must stay
        // below 0.02 in size.
        ASSERT_GT (n, 0) << what;
        double sum = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const float v = samples[static_cast<size_t> (i * stride)];
            ASSERT_TRUE (std::isfinite (v)) << what << " sample " << i;
            sum += v;
        }

        EXPECT_LT (std::abs (sum / n), 0.02) << what;
    }

    void expectFiniteAndCentred (const juce::AudioBuffer<float>& buffer, const juce::String& what)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            expectFiniteAndCentred (buffer.getReadPointer (c), buffer.getNumSamples(), 1, what + " channel " + juce::String (c));
    }

    struct NonFiniteTakes : ::testing::Test
    {
        // Stereo in and out at 16 kHz in 512-frame blocks, with the transport stopped; reloaded is
        // prepared too, so it can render from a restored state.
        NonFiniteTakes()
        {
            p.setPlayConfigDetails (2, 2, rate, block);
            p.prepareToPlay (rate, block);
            p.setPlayHead (&head);
            head.set (false);
            reloaded.prepareToPlay (rate, block);
            test::setParameter (p, "lengthMode", 1.0f);   // free: a tenth of a second
            test::setParameter (p, "lengthMs", 100.0f);
            test::setParameter (p, "tailMode", 1.0f);     // short
        }

        // Clears the processor's pointer to the test play head.
        ~NonFiniteTakes() override { p.setPlayHead (nullptr); }

        juce::AudioBuffer<float> process (const juce::AudioBuffer<float>* input, int offset)
        {
            juce::AudioBuffer<float> buffer (2, block);
            buffer.clear();

            if (input != nullptr)
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, *input, c, offset, std::clamp (input->getNumSamples() - offset, 0, block));

            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            return buffer;
        }

        // The phrase played into the input while the transport rolls, then a stop.
        std::shared_ptr<dsp::Take> capture (const juce::AudioBuffer<float>& phrase)
        {
            test::setParameter (p, "captureOn", 1.0f);
            head.set (true);

            // For 2000 frames the offsets are 0, 512, 1024, 1536 and 2048, so five blocks go in,
            // the last of them silent.
            for (int offset = 0; offset < phrase.getNumSamples() + block; offset += block)
                process (&phrase, offset);

            head.set (false);
            // One block with the transport stopped gives the capture its stop edge, and the timer
            // runs once, as the message thread would, before the take is read.
            process (nullptr, 0);
            p.timerCallback();
            test::setParameter (p, "captureOn", 0.0f);
            return p.getTake();
        }

        // The phrase as a 32-bit float WAV written by libsndfile, dropped on the plug-in.
        std::shared_ptr<dsp::Take> load (const juce::AudioBuffer<float>& phrase, bool expectBroken)
        {
            const auto file = folders.file ("phrase.wav");
            EXPECT_TRUE (test::writeFloatWav (file.getFullPathName(), phrase, rate));
            const auto written = test::readSoundFile (file.getFullPathName());
            bool broken = false;

            for (auto v : written.samples)
                broken = broken || ! (std::abs (v) <= 16.0f);

            // Checks that the poison survived the trip through the file, so a clean take from a
            // broken file is not trivially true.
            EXPECT_EQ (broken, expectBroken) << "the file holds what the test wrote";
            EXPECT_TRUE (p.loadPhraseFile (file));
            return p.getTake();
        }

        // Everything one render gives the user: the render, the preview, the three clips
        // (when asked: each is a copy of the render, and written to disk with a sync),
        // and the same render again from a saved state.
        void checkRenders (const std::shared_ptr<dsp::Take>& take, int reverbType, bool clips, const juce::String& what)
        {
            test::setParameter (p, "reverbType", static_cast<float> (reverbType));
            // Renders with the processor's current settings; each render gets a new id so the
            // processor treats it as a new result.
            auto result = std::make_shared<dsp::RenderResult> (renderSwell (*take, p.makeRenderSettings()));
            result->renderId = ++renderId;
            expectFiniteAndCentred (result->swell, what + ": swell");
            expectFiniteAndCentred (result->tail, what + ": tail");
            expectFiniteAndCentred (result->phrase, what + ": phrase");
            p.setRenderResult (result);

            const int previewLength = result->swell.getNumSamples() + result->phrase.getNumSamples();
            // One block longer than the preview, because the loop copies whole blocks; setSize
            // then trims it to the preview length and keeps the contents.
            juce::AudioBuffer<float> heard (2, previewLength + block);
            p.startPreview();

            for (int offset = 0; offset < previewLength; offset += block)
            {
                const auto out = process (nullptr, 0);

                for (int c = 0; c < 2; ++c)
                    heard.copyFrom (c, offset, out, c, 0, block);
            }

            heard.setSize (2, previewLength, true);
            expectFiniteAndCentred (heard, what + ": preview");

            for (const auto& path : clips ? std::vector<juce::String> { p.getSwellFile(), p.getTailFile(), p.getSwellAndPhraseFile() }
                                          : std::vector<juce::String>())
            {
                const auto clip = test::readSoundFile (path);
                // Clip samples are interleaved, so channel c starts at c and is read at a stride
                // of 2.
                ASSERT_EQ (clip.channels, 2) << what << ": " << path;

                for (int c = 0; c < 2; ++c)
                    expectFiniteAndCentred (clip.samples.data() + c, static_cast<int> (clip.frames), 2, what + ": " + path);
            }

            juce::MemoryBlock state;
            p.getStateInformation (state);
            // Saving and restoring the state must give a take that renders to the same bytes as
            // the original.
            reloaded.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            ASSERT_NE (reloaded.getTake(), nullptr);
            const auto again = renderSwell (*reloaded.getTake(), reloaded.makeRenderSettings());
            EXPECT_TRUE (sameSamples (again.swell, result->swell)) << what << ": swell after a reload";
            EXPECT_TRUE (sameSamples (again.tail, result->tail)) << what << ": tail after a reload";
            EXPECT_TRUE (sameSamples (again.phrase, result->phrase)) << what << ": phrase after a reload";
        }

        test::ScratchFolders folders;
        test::TestPlayHead head;
        VesperonProcessor p, reloaded;
        int renderId = 0;
    };
}

TEST_F (NonFiniteTakes, BecomeSilenceOnEveryRoadAndRenderCleanlyInEveryReverbType)
{
    const auto phrase = makePhrase();
    const float inf = std::numeric_limits<float>::infinity();
    const struct { const char* name; float value; } poisons[] {
        { "NaN", std::numeric_limits<float>::quiet_NaN() }, { "+Inf", inf }, { "-Inf", -inf },
        { "1e38", 1.0e38f }, { "-3e38", -3.0e38f }, { "just past +16", std::nextafter (16.0f, inf) }
    };
    const struct { const char* name; int frame; } places[] {
        { "start", 0 }, { "middle", phraseFrames / 2 }, { "end", phraseFrames - 1 }
    };

    int index = 0;

    for (const bool fromFile : { false, true })
        for (const auto& poison : poisons)
            for (const auto& place : places)
            {
                // Six poisons at three places on two roads make 36 cases; index modulo 8 picks one
                // type per case to write clips for, so over the table every type gets clips.
                const int clipType = index++ % reverbTypes;   // the clips of one type per case, of every type over the table
                const auto what = juce::String (fromFile ? "file" : "capture") + ", " + poison.name + " at the " + place.name;
                auto poisoned = phrase, silenced = phrase;
                poisoned.setSample (0, place.frame, poison.value);
                silenced.setSample (0, place.frame, 0.0f);

                // The silenced phrase goes through the same road first, to give the take the
                // poisoned one must match.
                const auto expected = fromFile ? load (silenced, false) : capture (silenced);
                const auto take = fromFile ? load (poisoned, true) : capture (poisoned);
                ASSERT_NE (expected, nullptr) << what;
                ASSERT_NE (take, nullptr) << what;
                // Two distinct take objects, so the sample comparison cannot pass by comparing one
                // take with itself.
                ASSERT_NE (take, expected) << what;
                EXPECT_TRUE (sameSamples (take->buffer, expected->buffer)) << what << ": the take holds silence there";

                for (int type = 0; type < reverbTypes; ++type)
                    checkRenders (take, type, type == clipType, what + ", reverb type " + juce::String (type));
            }
}

TEST_F (NonFiniteTakes, APhraseOfNothingButBrokenSamplesIsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct { const char* name; float values[3]; } kinds[] {
        { "NaN and infinities", { std::numeric_limits<float>::quiet_NaN(), inf, -inf } },
        { "+-3e38", { 3.0e38f, -3.0e38f, 3.0e38f } },   // a full-scale DC swell once
    };

    for (const auto& kind : kinds)
    {
        juce::AudioBuffer<float> nothing (2, phraseFrames);

        for (int i = 0; i < phraseFrames; ++i)
            for (int c = 0; c < 2; ++c)
                nothing.setSample (c, i, kind.values[(i + c) % 3]);

        // Neither road yields a take: capture never starts recording, and the file load is
        // refused.
        EXPECT_EQ (capture (nothing), nullptr) << kind.name << ": the trigger never fires";

        const auto file = folders.file ("nothing.wav");
        ASSERT_TRUE (test::writeFloatWav (file.getFullPathName(), nothing, rate));
        EXPECT_FALSE (p.loadPhraseFile (file)) << kind.name << ": a file that holds only silence";
        EXPECT_EQ (p.getTake(), nullptr) << kind.name;
    }
}

// The bound lies far above full scale: a hot phrase keeps its overs on both roads.
TEST_F (NonFiniteTakes, OversUpToTheBoundAreKept)
{
    auto hot = makePhrase();
    // Exactly plus and minus 16 and a sample at 4 must survive bit for bit; the poison table's
    // last entry is the smallest float above 16.
    hot.setSample (0, 10, 16.0f);
    hot.setSample (1, 20, -16.0f);
    hot.setSample (0, 30, 4.0f);

    for (const bool fromFile : { false, true })
    {
        const auto take = fromFile ? load (hot, false) : capture (hot);
        ASSERT_NE (take, nullptr) << fromFile;
        EXPECT_TRUE (sameSamples (take->buffer, hot)) << (fromFile ? "file" : "capture");
    }
}
