/*
 * Tests the offline render path. swellLengthSeconds and makeLengthLabel read the length settings,
 * and resampleTake brings a take to the render rate. renderSwell is checked for lengths, levels,
 * the phrase, module order and bad input. The helpers build settings and read measurements back
 * out of rendered buffers, either by undoing the known end fade or by evaluating single DFT bins.
 */
#include "BufferHelpers.h"
#include "FinishingStages.h"
#include "RenderPipeline.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <complex>

using namespace vesperon;

namespace
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // lengthSync indexes a table of divisions: with the default time signature, 0 is 1/16, 3 is
    // half a bar and 6 is four bars, as the cases below show.
    RenderSettings synced (int division, double bpm, double sr = 48000.0)
    {
        RenderSettings s;
        s.lengthSync = division;
        s.bpm = bpm;
        s.sampleRate = sr;
        return s;
    }

    RenderSettings freeLength (float ms, double sr = 48000.0)
    {
        RenderSettings s;
        s.lengthIsSync = false;
        s.lengthMs = ms;
        s.sampleRate = sr;
        return s;
    }

    int swellSamples (const RenderSettings& s)
    {
        // The length renderSwell is expected to give: seconds times rate, rounded, and never under
        // 64 samples.
        return (int) std::max (64.0, std::round (swellLengthSeconds (s) * s.sampleRate));
    }

    // Undoes the final 1.5 ms fade so the level the finishing stages set can be read back.
    float peakBeforeFinalFade (const juce::AudioBuffer<float>& swell, double sr)
    {
        const int d = swell.getNumSamples();
        // m is 1.5 ms of samples, at least 1 and at most a quarter of the swell, so 24 samples at
        // 16 kHz.
        const int m = std::min (std::max (1, (int) (0.0015 * sr)), d / 4);
        float peak = 0.0f;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < d; ++i)
            {
                // k counts into the last m samples. Because k stops at m - 1, the divisor never
                // drops below 1/m, and the last sample is scaled up m times rather than divided by
                // zero.
                const int k = i - (d - m);
                const float ramp = k >= 0 ? 1.0f - (float) k / (float) m : 1.0f;
                peak = std::max (peak, std::abs (swell.getSample (c, i)) / ramp);
            }

        return peak;
    }

    // A tone's amplitude and phase in one channel, from a single DFT bin over n samples
    // from `start`, under a periodic 4-term Blackman-Harris window. The phase is the
    // tone's sine phase at output sample `start + n / 2`.
    struct ToneReading { double amplitude, phase; };

    ToneReading readTone (const juce::AudioBuffer<float>& b, int channel, int start, int n, double hz, double sr)
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        const double w = twoPi * hz / sr;
        std::complex<double> sum;
        double windowSum = 0.0;

        for (int i = 0; i < n; ++i)
        {
            // Dividing by n rather than n - 1 is what makes the window periodic.
            const double x = twoPi * i / n;
            const double window = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
            sum += window * (double) b.getSample (channel, start + i) * std::polar (1.0, -w * (i - n / 2));
            windowSum += window;
        }

        // A real sine splits its amplitude between two bins, and the window weights the sum by its
        // total, hence 2|sum|/windowSum. arg gives the cosine phase; adding pi/2 turns it into the
        // sine phase.
        return { 2.0 * std::abs (sum) / windowSum, std::arg (sum) + juce::MathConstants<double>::halfPi };
    }

    // The floor turns a zero ratio into -600 dB instead of minus infinity.
    double decibels (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-30)); }

    // Where a frequency lands once sampled at sr.
    double folded (double hz, double sr)
    {
        // For example, 30 kHz at 48 kHz stays 30 kHz after fmod, which is above 24 kHz, so it
        // lands at 18 kHz. 70 kHz at 44.1 kHz wraps to 25.9 kHz and lands at 18.2 kHz.
        const double f = std::fmod (hz, sr);
        return f > sr / 2.0 ? sr - f : f;
    }

    // Maps into minus pi to pi, so an error just under 2 pi reads as small.
    double wrappedPhase (double radians) { return std::remainder (radians, juce::MathConstants<double>::twoPi); }
}

TEST (RenderPipeline, SwellLengthSeconds)
{
    struct Case { RenderSettings s; double seconds; };
    auto tempoSig = [] (int division, double bpm, int num, int den)
    {
        auto s = synced (division, bpm);
        s.timeSigNumerator = num;
        s.timeSigDenominator = den;
        return s;
    };

    // Free lengths are held between 0.1 and 8 s. Synced lengths clamp the tempo to 20..999 BPM, so
    // half a bar at 10 BPM lasts 6 s, as at 20. At 20 BPM a quarter lasts 3 s: four 4/4 bars are
    // 48 s and four 7/8 bars are 4 × 3.5 × 3 = 42 s.
    const Case cases[] {
        { freeLength (1000.0f), 1.0 },
        { freeLength (50.0f), 0.1 },
        { freeLength (9000.0f), 8.0 },
        { synced (3, 120.0), 1.0 },
        { synced (0, 999.0), 0.25 * 60.0 / 999.0 },
        { synced (0, 5000.0), 0.25 * 60.0 / 999.0 },
        { synced (3, 10.0), 2.0 * 60.0 / 20.0 },
        { synced (6, 20.0), 48.0 },
        { tempoSig (6, 20.0, 7, 8), 42.0 },
        { tempoSig (6, 20.0, 100, 4), maxSwellSeconds },        // capped
        { tempoSig (6, 20.0, std::numeric_limits<int>::max(), 1), maxSwellSeconds },
        { synced (3, notANumber), 1.0 },                                // non-finite fields count as defaults
        { synced (3, infinity), 1.0 },
        { synced (3, -infinity), 1.0 },
        { freeLength (std::numeric_limits<float>::quiet_NaN()), 1.0 },
        { freeLength (std::numeric_limits<float>::infinity()), 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (swellLengthSeconds (c.s), c.seconds) << makeLengthLabel (c.s);

    // 0.25 × 60 / 999 s × 48000 = 720.72, rounded to 721.
    EXPECT_EQ (swellSamples (synced (0, 999.0)), 721);
    EXPECT_EQ (swellSamples (synced (3, 120.0)), 48000);
    EXPECT_EQ (swellSamples (freeLength (1000.0f)), 48000);
}

TEST (RenderPipeline, LengthLabels)
{
    const juce::String dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));

    struct Case { RenderSettings s; juce::String text; };
    // Free lengths print seconds to two decimals, capped like the length. Synced labels print the
    // tempo unclamped (5000 stays 5000) and rounded, with halves going to the even neighbour. A
    // non-finite tempo prints as 120, and a division outside the table leaves nothing before the
    // separator.
    const Case cases[] {
        { freeLength (1000.0f), "1.00 S" },
        { freeLength (50.0f), "0.10 S" },
        { freeLength (1234.0f), "1.23 S" },
        { freeLength (20000.0f), "8.00 S" },
        { synced (3, 120.0), "1/2 Bar" + dot + "120 BPM" },
        { synced (3, 120.5), "1/2 Bar" + dot + "120 BPM" },
        { synced (3, 121.5), "1/2 Bar" + dot + "122 BPM" },
        { synced (0, 95.4), "1/16" + dot + "95 BPM" },
        { synced (6, 5000.0), "4 Bars" + dot + "5000 BPM" },
        { synced (9, 120.0), dot + "120 BPM" },
        { synced (-1, 120.0), dot + "120 BPM" },
        { synced (3, notANumber), "1/2 Bar" + dot + "120 BPM" },
        { synced (3, infinity), "1/2 Bar" + dot + "120 BPM" },
        { synced (3, -0.2), "1/2 Bar" + dot + "0 BPM" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeLengthLabel (c.s), c.text);

    // A finite tempo far beyond any host's still prints, digit by digit.
    const auto huge = makeLengthLabel (synced (3, 1.0e300));
    // The tempo is written out in full rather than in exponent form, so the label passes 300
    // characters.
    EXPECT_TRUE (huge.startsWith ("1/2 Bar" + dot + "1")) << huge;
    EXPECT_TRUE (huge.endsWith ("0 BPM")) << huge;
    EXPECT_GT (huge.length(), 300);
}

TEST (RenderPipeline, ResampleTake)
{
    // One second at 44.1 kHz becomes exactly 48000 stereo samples at 48 kHz.
    const auto stereo = test::pluckTake (1.0, 44100.0);
    const auto up = resampleTake (*stereo, 48000.0);
    EXPECT_EQ (up.getNumSamples(), 48000);
    EXPECT_EQ (up.getNumChannels(), 2);

    // Only what the cut keeps is produced, and it matches the start of the full output.
    const auto cut = resampleTake (*stereo, 48000.0, 1000);
    ASSERT_EQ (cut.getNumSamples(), 1000);
    EXPECT_LT (test::maxDifference (cut, up), 1.0e-6f);

    // 1 + 1e-17 rounds to exactly 1 in double, so this is the equal-rate case and samples come
    // through unchanged.
    const auto same = resampleTake (*stereo, 44100.0 * (1.0 + 1.0e-17));
    EXPECT_EQ (same.getNumSamples(), 44100);
    EXPECT_EQ (same.getSample (1, 500), stereo->buffer.getSample (1, 500));

    // A mono take feeds both sides; extra channels are ignored.
    const auto mono = test::pluckTake (0.1, 48000.0, 1);
    const auto both = resampleTake (*mono, 48000.0);
    ASSERT_EQ (both.getNumChannels(), 2);
    EXPECT_EQ (both.getSample (1, 77), mono->buffer.getSample (0, 77));

    const auto four = test::pluckTake (0.1, 48000.0, 4);
    EXPECT_EQ (resampleTake (*four, 48000.0).getNumChannels(), 2);

    // Nothing to resample, or no usable rate: an empty buffer.
    for (const double rate : { 0.0, -48000.0, notANumber, infinity })
    {
        // Each bad rate is tried both as the take's own rate and as the target rate.
        auto odd = test::pluckTake (0.1, 48000.0);
        odd->sampleRate = rate;
        EXPECT_EQ (resampleTake (*odd, 48000.0).getNumSamples(), 0) << rate;
        EXPECT_EQ (resampleTake (*stereo, rate).getNumSamples(), 0) << rate;
    }

    // A take without channels yields a buffer without channels, not an empty stereo one.
    EXPECT_EQ (resampleTake (*dsp::makeSharedTake(), 48000.0).getNumChannels(), 0);
}

TEST (RenderPipeline, ResamplingIsBandLimitedAndKeepsLengthAndTiming)
{
    // Half a second of a 1 kHz tone, plus a tone above the new Nyquist of the same input
    // level when going down. Every frequency read is a whole number of 10 Hz bins, so the
    // window leaks nothing of one tone into another's bin.
    struct Case { double from, to, high; };
    // A high of 0 means no high tone. 70 kHz lies beyond even the 44.1 kHz output rate, so it
    // wraps before it folds.
    const Case cases[] {
        { 96000.0, 48000.0, 30000.0 },
        { 192000.0, 44100.0, 30000.0 },
        { 192000.0, 44100.0, 70000.0 },
        { 44100.0, 48000.0, 0.0 },
        { 48000.0, 96000.0, 0.0 },
    };

    constexpr double low = 1000.0, level = 0.25;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to << " Hz, high tone " << c.high << " Hz");

        auto take = dsp::makeSharedTake();
        take->sampleRate = c.from;
        // Seven extra samples keep the length off a multiple of the ratio, so the floor matters:
        // 48007 samples at 96 kHz give 24003 at 48 kHz.
        take->buffer.setSize (2, (int) (0.5 * c.from) + 7);

        for (int i = 0; i < take->buffer.getNumSamples(); ++i)
        {
            const double t = i / c.from;
            const double x = level * (std::sin (juce::MathConstants<double>::twoPi * low * t)
                                      + std::sin (juce::MathConstants<double>::twoPi * c.high * t));
            take->buffer.setSample (0, i, (float) x);
            take->buffer.setSample (1, i, (float) (0.5 * x));
        }

        const auto out = resampleTake (*take, c.to);
        ASSERT_EQ (out.getNumSamples(), (int) std::floor (take->buffer.getNumSamples() / (c.from / c.to)));

        // The filter's look-ahead is flushed: the tone runs on to the output's last 5 ms.
        const int last = (int) (0.005 * c.to);
        // Once the high tone is gone only the 0.25 tone remains, so a peak above 0.9 of it in the
        // last 5 ms shows the end still carries signal.
        EXPECT_GT (out.getMagnitude (0, out.getNumSamples() - last, last), 0.9f * (float) level);

        // n spans a tenth of a second, giving 10 Hz bins with 1 kHz on bin 100. The window is
        // centred, away from both ends.
        const int n = (int) (c.to / 10.0);
        const int start = (out.getNumSamples() - n) / 2;

        for (int ch = 0; ch < 2; ++ch)
        {
            const double scale = ch == 0 ? 1.0 : 0.5;
            const auto tone = readTone (out, ch, start, n, low, c.to);
            // Channel 1 was written at half level, so each channel is compared with its own level,
            // within 0.1 dB.
            EXPECT_NEAR (decibels (tone.amplitude / (scale * level)), 0.0, 0.1) << "channel " << ch;

            // The take's first sample stays at time 0: no delay of the filter is left.
            const double expectedPhase = juce::MathConstants<double>::twoPi * low * (start + n / 2) / c.to;
            EXPECT_NEAR (wrappedPhase (tone.phase - expectedPhase), 0.0, 1.0e-3) << "channel " << ch;

            // What would fold back: the high tone, or the images of the 1 kHz tone around
            // the old rate and its double (those landing on the tone itself are the tone).
            std::vector<double> unwanted;

            // For 48 to 96 kHz, the images at 96 kHz ± 1 kHz fold onto 1 kHz and are skipped,
            // leaving 47 kHz twice. For 44.1 to 48 kHz, all four images are kept: 4.9, 2.9, 8.8
            // and 6.8 kHz.
            if (c.high > 0.0)
                unwanted.push_back (folded (c.high, c.to));
            else
                for (const double k : { 1.0, 2.0 })
                    for (const double image : { k * c.from - low, k * c.from + low })
                        if (std::abs (folded (image, c.to) - low) > 50.0)
                            unwanted.push_back (folded (image, c.to));

            ASSERT_FALSE (unwanted.empty());

            // Each must sit at least 90 dB below the tone in the same channel.
            for (const double hz : unwanted)
                EXPECT_LT (decibels (readTone (out, ch, start, n, hz, c.to).amplitude / tone.amplitude), -90.0)
                    << hz << " Hz, channel " << ch;
        }

        // The render's phrase is that same resampled take.
        const auto r = renderSwell (*take, freeLength (100.0f, c.to));
        ASSERT_EQ (r.phrase.getNumSamples(), out.getNumSamples());
        EXPECT_TRUE (test::bitIdentical (r.phrase, out));
    }
}

TEST (RenderPipeline, EmptyTakesGiveEmptyBuffersWithTheirFields)
{
    // One take without channels and one with two channels of zero samples.
    auto noChannels = dsp::makeSharedTake();
    auto noSamples = dsp::makeSharedTake();
    noSamples->buffer.setSize (2, 0);

    // Both must give empty buffers while the descriptive fields are still filled from the
    // settings.
    for (const auto& take : { noChannels, noSamples })
    {
        auto s = synced (5, 97.0, 44100.0);
        s.reverbType = 6;
        const auto r = renderSwell (*take, s);
        EXPECT_EQ (r.swell.getNumSamples(), 0);
        EXPECT_EQ (r.tail.getNumSamples(), 0);
        EXPECT_EQ (r.phrase.getNumSamples(), 0);
        EXPECT_EQ (r.lengthLabel, makeLengthLabel (s));
        EXPECT_EQ (r.reverbTypeName, "Shimmer");
        EXPECT_EQ (r.bpm, 97.0);
        EXPECT_EQ (r.sampleRate, 44100.0);
        EXPECT_EQ (r.renderId, 0);
    }

    RenderSettings outside;
    outside.reverbType = 12;
    EXPECT_EQ (renderSwell (*noChannels, outside).reverbTypeName, "");
}

TEST (RenderPipeline, ShapesOfARender)
{
    const double sr = 16000.0;

    struct Case
    {
        const char* name;
        double takeSeconds;
        RenderSettings s;
        int tail;     // expected E
    };

    auto with = [sr] (auto change)
    {
        auto s = synced (2, 120.0, sr);   // 0.5 s
        change (s);
        return s;
    };

    // At 16 kHz, a 50 ms overlap with the tail off leaves 800 samples, the short mode 4000 and the
    // long mode 12000. With re-verb, the short mode gives 12000, and with the tail off it gives
    // none.
    const Case cases[] {
        { "plain", 1.0, with ([] (RenderSettings&) {}), 0 },
        { "overlap, tail off", 1.0, with ([] (RenderSettings& s) { s.gapMs = -50.0f; }), 800 },
        { "gap", 1.0, with ([] (RenderSettings& s) { s.gapMs = 100.0f; }), 0 },
        { "tail short", 1.0, with ([] (RenderSettings& s) { s.tailMode = 1; }), 4000 },
        { "tail long", 1.0, with ([] (RenderSettings& s) { s.tailMode = 2; }), 12000 },
        { "re-verb, tail off", 1.0, with ([] (RenderSettings& s) { s.reVerb = 50.0f; }), 0 },
        { "re-verb, tail short", 1.0, with ([] (RenderSettings& s) { s.reVerb = 50.0f; s.tailMode = 1; }), 12000 },
        { "long tail beyond the phrase", 0.2, with ([] (RenderSettings& s) { s.tailMode = 2; s.gapMs = -50.0f; }), 12000 },
        { "cut to 4 s", 6.0, with ([] (RenderSettings& s) { s.lengthSync = 0; }), 0 },
        { "cut to 10 s", 12.0, with ([] (RenderSettings& s) { s.lengthSync = 0; }), 0 },
        { "tiny swell", 0.3, with ([] (RenderSettings& s) { s.lengthIsSync = false; s.lengthMs = 0.0f; s.sampleRate = 400.0; }), 0 },
    };

    for (const auto& c : cases)
    {
        const auto take = test::pluckTake (c.takeSeconds, sr);
        const auto r = renderSwell (*take, c.s);
        // In the tiny case, 0 ms is held at 0.1 s, which is 40 samples at 400 Hz, and then lifted
        // to 64.
        const int d = swellSamples (c.s);
        const int resampled = (int) std::floor (take->buffer.getNumSamples() * c.s.sampleRate / take->sampleRate);
        // l caps the resampled take at 10 s and p keeps at most 4 s of it, so the 6 s and 12 s
        // takes both give 64000 samples at 16 kHz.
        const int l = std::min (resampled, (int) (10.0 * c.s.sampleRate));
        const int p = std::min ((int) (4.0 * c.s.sampleRate), l);

        ASSERT_EQ (r.swell.getNumChannels(), 2) << c.name;
        EXPECT_EQ (r.swell.getNumSamples(), d) << c.name;
        EXPECT_GE (r.swell.getNumSamples(), 64) << c.name;
        EXPECT_EQ (r.tail.getNumSamples(), c.tail) << c.name;
        EXPECT_EQ (r.tail.getNumChannels(), c.tail > 0 ? 2 : 0) << c.name;
        EXPECT_EQ (r.phrase.getNumChannels(), 2) << c.name;
        // A tail longer than the kept phrase lengthens it: a 0.2 s take (3200 samples) with a
        // 12000-sample tail gives 12000.
        EXPECT_EQ (r.phrase.getNumSamples(), std::max (p, c.tail)) << c.name;
        EXPECT_EQ (r.sampleRate, c.s.sampleRate);
        EXPECT_EQ (r.reverbTypeName, "Plate");
    }
}

TEST (RenderPipeline, SwellPeaksAtHalfAndTheTailIsScaledWithIt)
{
    const auto take = test::pluckTake (1.0, 16000.0);

    for (int type = 0; type < numReverbTypes; ++type)
    {
        auto s = synced (3, 120.0, 16000.0);
        s.reverbType = type;
        s.tailMode = 2;
        const auto r = renderSwell (*take, s);

        // With the end fade undone, every reverb type's swell peaks at exactly 0.5.
        EXPECT_NEAR (peakBeforeFinalFade (r.swell, 16000.0), 0.5f, 1.0e-6f) << reverbTypeName (type);
        // Filters off, width 100 %, no gap: the tail alone keeps 0.8 of the swell's peak.
        EXPECT_NEAR (peakLevel (r.tail), 0.4f, 1.0e-5f) << reverbTypeName (type);
    }

    // Level scales everything after the 0.5 normalisation; the tail is clipped only above 1.
    auto loud = synced (3, 120.0, 16000.0);
    loud.level = 6.0f;
    loud.tailMode = 2;
    const auto r = renderSwell (*take, loud);
    // +6 dB is a gain of about 1.995, which puts the swell near 0.998 and the tail near 0.798,
    // both below clipping.
    EXPECT_NEAR (peakBeforeFinalFade (r.swell, 16000.0), 0.5f * juce::Decibels::decibelsToGain (6.0f), 1.0e-5f);
    EXPECT_NEAR (peakLevel (r.tail), 0.4f * juce::Decibels::decibelsToGain (6.0f), 1.0e-4f);

    auto quiet = loud;
    quiet.level = -60.0f;   // clamped to -24 dB
    // -24 dB is a gain of about 0.063, so the swell peaks near 0.032.
    EXPECT_NEAR (peakBeforeFinalFade (renderSwell (*take, quiet).swell, 16000.0), 0.5f * juce::Decibels::decibelsToGain (-24.0f), 1.0e-6f);
}

TEST (RenderPipeline, PhraseIsCopiedAndFadedWhenCut)
{
    const double sr = 48000.0;
    auto s = synced (0, 120.0, sr);

    const auto longTake = test::pluckTake (6.0, sr);
    // Six seconds at 48 kHz is 288000 samples, and the phrase keeps the first 4 s.
    const auto r = renderSwell (*longTake, s);
    ASSERT_EQ (r.phrase.getNumSamples(), 192000);

    for (int c = 0; c < 2; ++c)
    {
        // Every 101st sample before the last 960 (20 ms) is an exact copy of the take.
        for (int i = 0; i < 192000 - 960; i += 101)
            ASSERT_EQ (r.phrase.getSample (c, i), longTake->buffer.getSample (c, i));

        // From sample 191040 the copy fades linearly, so the final sample keeps 1/960 of its
        // value.
        for (int k = 0; k < 960; ++k)
            ASSERT_NEAR (r.phrase.getSample (c, 191040 + k), longTake->buffer.getSample (c, 191040 + k) * (1.0f - (float) k / 960.0f), 1.0e-7f);
    }

    const auto shortTake = test::pluckTake (0.5, sr);
    const auto whole = renderSwell (*shortTake, s);
    EXPECT_TRUE (test::bitIdentical (whole.phrase, shortTake->buffer));

    // With a tail the phrase buffer holds the finished tail mixed in from sample 0.
    s.tailMode = 2;
    s.gapMs = -20.0f;
    const auto withTail = renderSwell (*shortTake, s);
    // The tail outlasts the 0.5 s take, so past the take's end the phrase is tail alone.
    ASSERT_GT (withTail.tail.getNumSamples(), shortTake->buffer.getNumSamples());

    for (int i = 0; i < withTail.phrase.getNumSamples(); i += 97)
    {
        const float dry = i < shortTake->buffer.getNumSamples() ? shortTake->buffer.getSample (1, i) : 0.0f;
        ASSERT_FLOAT_EQ (withTail.phrase.getSample (1, i), dry + withTail.tail.getSample (1, i)) << i;
    }
}

TEST (RenderPipeline, ModuleOrderDecidesWhereTheCurveAndFreezeRun)
{
    // Freeze plus full-drive saturation gives two modules whose relative position changes the
    // result.
    const auto take = test::pluckTake (0.5, 16000.0);
    auto s = synced (3, 120.0, 16000.0);
    s.freezeOn = true;
    s.satOn = true;
    s.satDrive = 100.0f;

    auto reversed = s;
    reversed.moduleOrder = { 6, 5, 4, 3, 2, 1, 0 };

    const auto a = renderSwell (*take, s);
    const auto b = renderSwell (*take, reversed);
    EXPECT_GT (test::maxDifference (a.swell, b.swell), 1.0e-3f);

    // An id outside 0..6 does nothing: the same order without "gate" (off anyway) matches.
    auto holes = s;
    holes.moduleOrder = { 0, 1, 2, 3, 4, 99, 6 };
    EXPECT_TRUE (test::bitIdentical (renderSwell (*take, holes).swell, a.swell));

    // Without "riser" in the order the curve never runs: the swell stays louder early on.
    auto noCurve = s;
    noCurve.freezeOn = false;
    noCurve.satOn = false;
    // -1 replaces riser's id 0, and nothing else differs from curved.
    noCurve.moduleOrder = { -1, 1, 2, 3, 4, 5, 6 };
    auto curved = noCurve;
    curved.moduleOrder = defaultModuleOrder();
    const auto flat = renderSwell (*take, noCurve);
    const auto rising = renderSwell (*take, curved);
    // The first 1000 samples (62.5 ms at 16 kHz) are compared.
    EXPECT_GT (flat.swell.getRMSLevel (0, 0, 1000), 2.0f * rising.swell.getRMSLevel (0, 0, 1000));
}

TEST (RenderPipeline, CancelledOrOversizedRendersAreEmptyAndNeverThrow)
{
    const auto take = test::pluckTake (0.5, 48000.0);

    // The flag is set before the call, so no audio is produced, but the type name is still filled.
    CancelFlag cancel { true };
    const auto cancelled = renderSwell (*take, {}, &cancel);
    EXPECT_EQ (cancelled.swell.getNumSamples(), 0);
    EXPECT_EQ (cancelled.phrase.getNumSamples(), 0);
    EXPECT_EQ (cancelled.reverbTypeName, "Plate");

    // 1e12 Hz counts as oversized; 0 and -1 are unusable. Each gives empty buffers.
    for (const double rate : { 1.0e12, 0.0, -1.0 })
    {
        RenderSettings s;
        s.sampleRate = rate;
        const auto r = renderSwell (*take, s);
        EXPECT_EQ (r.swell.getNumSamples(), 0) << rate;
        EXPECT_EQ (r.phrase.getNumSamples(), 0) << rate;
    }

    // A synced length far past the cap renders at the cap.
    auto huge = synced (6, 20.0, 2000.0);
    // Four bars of 2^20 three-second beats come to about 12.6 million seconds, which is held at
    // maxSwellSeconds. The 2 kHz rate keeps that buffer small.
    huge.timeSigNumerator = 1 << 20;
    const auto capped = renderSwell (*test::pluckTake (0.2, 2000.0), huge);
    EXPECT_EQ (capped.swell.getNumSamples(), (int) (maxSwellSeconds * 2000.0));
}
