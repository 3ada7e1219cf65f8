#include "RenderPipeline.h"

#include "BufferHelpers.h"
#include "DspMath.h"
#include "FinishingStages.h"
#include "Resampler.h"
#include "ReverbTypes.h"
#include "SwellModules.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace vesperon
{

namespace
{
    // Every render buffer stays well inside what juce::AudioBuffer's int lengths and
    // our int index arithmetic can hold.
    constexpr juce::int64 maxRenderLength = std::numeric_limits<int>::max() / 4;

    const char* divisionName (int division) noexcept
    {
        static const char* const names[] { "1/16", "1/8", "1/4", "1/2 Bar", "1 Bar", "2 Bars", "4 Bars" };
        return (division >= 0 && division < 7) ? names[division] : "";
    }

    juce::int64 maxPhraseSamples (double sampleRate) noexcept
    {
        return (juce::int64) (10.0 * sampleRate);
    }

    template <typename T>
    void keepFinite (T& value, T fallback) noexcept
    {
        if (! std::isfinite (value))
            value = fallback;
    }

    struct Render
    {
        const dsp::Take& take;
        const RenderSettings& s;
        CancelCheck& check;
        dsp::RenderResult& result;

        bool cancelled() noexcept { return check.cancelled(); }

        // The forward tail, rendered on a thread of its own while the swell is made.
        // Whatever way run() leaves, the thread is called off and joined first.
        struct TailJob
        {
            CancelFlag abandon { false };
            CancelCheck check;
            juce::AudioBuffer<float> tail;
            std::thread thread;
            bool failed = false;

            explicit TailJob (const CancelCheck& owner) : check (owner.forOtherThread (&abandon)) {}

            ~TailJob() { finish (true); }

            void start (std::function<juce::AudioBuffer<float> (CancelCheck*)> render)
            {
                thread = std::thread ([this, render = std::move (render)]
                {
                    const juce::ScopedNoDenormals noDenormals;   // as on the render thread

                    try
                    {
                        tail = render (&check);
                    }
                    catch (...)
                    {
                        failed = true;
                    }
                });
            }

            void finish (bool callOff) noexcept
            {
                if (callOff)
                    abandon.store (true);

                if (thread.joinable())
                    thread.join();
            }
        };

        void run()
        {
            const double sr = s.sampleRate;

            if (! renderRateIsUsable (sr))
                return;

            // 2. The phrase, cut to 10 s; only what the cut keeps is resampled. A stereo
            // take at the render rate is read in place (it is shared read-only).
            const auto maxPhrase = maxPhraseSamples (sr);
            juce::AudioBuffer<float> resampled;
            const juce::AudioBuffer<float>* phraseSource = &take.buffer;

            if (! takeIsReadInPlace (take, sr))
            {
                resampled = phraseAtRate (take, sr);
                phraseSource = &resampled;
            }

            const auto& phrase = *phraseSource;
            const int numPhrase = (int) std::min ((juce::int64) phrase.getNumSamples(), maxPhrase);

            // 3. Swell length.
            const double len = swellLengthSeconds (s);
            const int d = (int) std::max ((juce::int64) 64, roundHalfAway (len * sr));

            // 4.
            if (numPhrase == 0 || cancelled())
                return;

            const auto tuning = ReverbTypeTuning::forType (s.reverbType);

            auto renderTheTail = [&] (CancelCheck* tailCheck)
            {
                return renderTail (phrase, s.tailMode, s.tailSmooth, s.reverbType, tuning, len, s.bpm, sr, tailCheck);
            };

            std::unique_ptr<TailJob> tailJob;

            if (s.tailMode != 0 && check.helperThreadsAllowed())
            {
                tailJob = std::make_unique<TailJob> (check);

                try
                {
                    tailJob->start (renderTheTail);
                }
                catch (const std::system_error&)
                {
                    tailJob.reset();   // no thread to be had: the tail renders in line below
                }
            }

            // 5. Reverse, with room after it for the reverb to ring on. Only the swell is
            // kept, so the reversed phrase starts where its reverb still reaches the
            // swell: older input would arrive 150 dB down (see applyReverbType).
            const float decay = clampTo ((float) len * tuning.decayScale, 0.25f, 30.0f);
            const auto grid = (juce::int64) reverbTypeStartGrid (s.reverbType, sr);
            const auto lookback = reverbTypeLookback (s.reverbType, decay, s.bpm, sr);
            const int first = (int) (std::max ((juce::int64) 0, (juce::int64) numPhrase - lookback) / grid * grid);

            // The reversed phrase is read straight from the phrase as the reverb goes, and
            // only its ringing (the last d samples) is kept: no whole-length copy.
            const int reversed = numPhrase - first;
            juce::AudioBuffer<float> swell (2, d);

            auto reversedPhrase = [&phrase, numPhrase, first, reversed] (float* l, float* r, juce::int64 from, int count)
            {
                // Position p reads the phrase at numPhrase - 1 - first - p; after the phrase, silence.
                const int inPhrase = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, (juce::int64) reversed - from);

                for (int c = 0; c < 2; ++c)
                {
                    float* const out = c == 0 ? l : r;

                    if (inPhrase > 0)
                    {
                        const float* const in = phrase.getReadPointer (c) + (numPhrase - 1 - first - from);

                        for (int j = 0; j < inPhrase; ++j)
                            out[j] = in[-j];
                    }

                    std::fill (out + inPhrase, out + count, 0.0f);
                }
            };

            // 6. Reverb; only the ringing after the reversed phrase becomes the swell.
            applyReverbTypeStreamed (reversedPhrase, reversed + d, { { swell.getWritePointer (0), swell.getWritePointer (1) } },
                                     s.reverbType, tuning, decay, s.bpm, sr, &check, reversed, first);

            if (cancelled())
                return;

            // 7. The ringing, turned around (in pieces, a pair of samples at a time).
            if (! forEachPiece (d / 2, 2, &check, [&] (long long from, long long to)
                {
                    for (int c = 0; c < 2; ++c)
                    {
                        auto* x = swell.getWritePointer (c);

                        for (auto j = from; j < to; ++j)
                            std::swap (x[j], x[d - 1 - j]);
                    }
                }))
                return;

            normaliseToPeak (swell, 0.9f);

            // 8. Modules in the user's order.
            applySwellModules (swell, s, check);

            if (cancelled())
                return;

            // 9. Re-verb; its spill joins the tail only when the tail is on.
            juce::AudioBuffer<float> tailAccumulator (2, 0);

            if (s.reVerb > 0.01f)
            {
                auto spill = applyReVerb (swell, s.reVerb, s.reverbType, tuning, len, s.bpm, sr, &check);

                if (s.tailMode != 0)
                    addBufferScaled (tailAccumulator, std::move (spill), 1.0f);
            }

            if (cancelled())
                return;

            // 10. Gap or overlap.
            applyGap (swell, s.gapMs, sr, tailAccumulator);

            // 11. Forward tail at 0.8 of the swell's peak.
            if (s.tailMode != 0)
            {
                juce::AudioBuffer<float> tail;

                if (tailJob != nullptr)
                {
                    tailJob->finish (false);
                    check.absorb (tailJob->check);

                    if (tailJob->failed)
                        throw std::bad_alloc();

                    tail = std::move (tailJob->tail);
                }
                else
                {
                    tail = renderTheTail (&check);
                }

                if (cancelled())
                    return;

                const float tailPeak = peakLevel (tail);
                const float gain = tailPeak > 1.0e-7f ? 0.8f * peakLevel (swell) / tailPeak : 0.0f;
                addBufferScaled (tailAccumulator, std::move (tail), gain);
            }

            // 12. Swell and tail go through the finishing stages together, as one signal:
            // the filters run on from the swell's end into the tail.
            const int e = tailAccumulator.getNumSamples();

            // 13. Filters.
            static constexpr float lowCutHz[] { 0.0f, 50.0f, 100.0f, 200.0f, 400.0f, 600.0f };
            const float lowCut = (s.lowCut >= 0 && s.lowCut < 6) ? lowCutHz[s.lowCut] : 0.0f;
            applyHighLowPass ({ &swell, &tailAccumulator }, std::max (lowCut, s.highPass), s.lowPass, sr, &check);

            // 14. Width.
            applyStereoWidth (swell, s.width, &check);
            applyStereoWidth (tailAccumulator, s.width, &check);

            if (cancelled())
                return;

            // 15. The swell part peaks at 0.5; 16. level.
            const float swellPeak = peakLevel (swell);
            const float level = juce::Decibels::decibelsToGain (clampTo (s.level, -24.0f, 6.0f));

            for (auto* part : { &swell, &tailAccumulator })
            {
                if (swellPeak > 1.0e-7f)
                    applyGain (*part, 0.5f / swellPeak);

                applyGain (*part, level);
            }

            // 17. Split.
            result.swell = std::move (swell);

            if (e >= 1)
                result.tail = std::move (tailAccumulator);

            // 18. Edges.
            applyFinalFades (result.swell, result.tail, sr);

            // 19. The phrase's first seconds with the tail mixed in.
            const int kept = std::min ((int) (4.0 * sr), numPhrase);
            result.phrase.setSize (2, std::max (kept, e));

            for (int c = 0; c < 2; ++c)
                result.phrase.copyFrom (c, 0, phrase, c, 0, kept);

            result.phrase.clear (kept, result.phrase.getNumSamples() - kept);

            if (kept < numPhrase)
            {
                const int fade = std::min ((int) (0.02 * sr), kept);
                applyGainRamp (result.phrase, kept - fade, fade, 1.0f, 0.0f);
            }

            if (e >= 1)
                for (int c = 0; c < 2; ++c)
                    result.phrase.addFrom (c, 0, result.tail, c, 0, e);
        }
    };
}

RenderSettings withFiniteFields (const RenderSettings& in) noexcept
{
    const RenderSettings defaults;
    RenderSettings s = in;

    keepFinite (s.sampleRate, defaults.sampleRate);
    keepFinite (s.lengthMs, defaults.lengthMs);
    keepFinite (s.bpm, defaults.bpm);
    keepFinite (s.shape, defaults.shape);
    keepFinite (s.width, defaults.width);
    keepFinite (s.level, defaults.level);
    keepFinite (s.highPass, defaults.highPass);
    keepFinite (s.lowPass, defaults.lowPass);
    keepFinite (s.riserPitch, defaults.riserPitch);
    keepFinite (s.riserCurve, defaults.riserCurve);
    keepFinite (s.satDrive, defaults.satDrive);
    keepFinite (s.satMix, defaults.satMix);
    keepFinite (s.sweepFrom, defaults.sweepFrom);
    keepFinite (s.sweepCurve, defaults.sweepCurve);
    keepFinite (s.modRate, defaults.modRate);
    keepFinite (s.modDepth, defaults.modDepth);
    keepFinite (s.tremDepth, defaults.tremDepth);
    keepFinite (s.gapMs, defaults.gapMs);
    keepFinite (s.tailSmooth, defaults.tailSmooth);
    keepFinite (s.reVerb, defaults.reVerb);
    keepFinite (s.freezeHold, defaults.freezeHold);
    return s;
}

double swellLengthSeconds (const RenderSettings& settings)
{
    const auto s = withFiniteFields (settings);

    if (s.lengthIsSync)
        return std::min (maxSwellSeconds, divisionBeats (s.lengthSync, s.timeSigNumerator, s.timeSigDenominator) * 60.0
                                              / clampTo (s.bpm, 20.0, 999.0));

    return clampTo ((double) s.lengthMs / 1000.0, 0.1, 8.0);
}

juce::String makeLengthLabel (const RenderSettings& settings)
{
    const auto s = withFiniteFields (settings);

    if (s.lengthIsSync)
    {
        // Ties go to even; "%.0f" prints any finite double without converting it to an
        // integer type first (and adding 0.0 turns a negative zero into "0").
        char number[400];
        std::snprintf (number, sizeof (number), "%.0f", std::nearbyint (s.bpm) + 0.0);
        return juce::String (divisionName (s.lengthSync)) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))
             + juce::String (number) + " BPM";
    }

    return juce::String (swellLengthSeconds (s), 2) + " S";
}

juce::AudioBuffer<float> resampleTake (const dsp::Take& take, double sampleRate, juce::int64 maxSamples)
{
    const auto& in = take.buffer;
    const int length = in.getNumSamples();
    const int channels = in.getNumChannels();

    if (length == 0 || channels == 0 || ! (take.sampleRate > 0.0) || ! (sampleRate > 0.0) || maxSamples <= 0)
        return {};

    const double ratio = take.sampleRate / sampleRate;
    const bool sameRate = nearlyEqual (ratio, 1.0);
    const double fullLength = sameRate ? (double) length : std::floor ((double) length / ratio);

    if (! std::isfinite (fullLength))
        return {};

    const auto outLength = (int) std::min ({ (juce::int64) fullLength, maxSamples, maxRenderLength });

    if (outLength <= 0)
        return {};

    juce::AudioBuffer<float> out (2, outLength);

    if (sameRate)
    {
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, 0, in, std::min (c, channels - 1), 0, outLength);

        return out;
    }

    // A mono take is resampled once and copied to the right side.
    const int distinct = std::min (channels, 2);

    if (! resampleBandLimited (in.getArrayOfReadPointers(), length, take.sampleRate,
                               out.getArrayOfWritePointers(), outLength, sampleRate, distinct))
        return {};

    if (distinct == 1)
        out.copyFrom (1, 0, out, 0, 0, outLength);

    return out;
}

bool renderRateIsUsable (double sampleRate) noexcept
{
    return sampleRate > 0.0 && 80.0 * sampleRate <= (double) maxRenderLength;
}

bool takeIsReadInPlace (const dsp::Take& take, double sampleRate) noexcept
{
    return take.buffer.getNumChannels() == 2 && nearlyEqual (take.sampleRate / sampleRate, 1.0);
}

juce::AudioBuffer<float> phraseAtRate (const dsp::Take& take, double sampleRate)
{
    return resampleTake (take, sampleRate, maxPhraseSamples (sampleRate));
}

dsp::RenderResult renderSwell (const dsp::Take& take, const RenderSettings& settings, const CancelFlag* cancel)
{
    CancelCheck check (cancel);
    return renderSwell (take, settings, check);
}

dsp::RenderResult renderSwell (const dsp::Take& take, const RenderSettings& settings, CancelCheck& check, RenderThreads threads)
{
    // Long decays reach the subnormal range, which is slow and never audible.
    const juce::ScopedNoDenormals noDenormals;

    const auto s = withFiniteFields (settings);
    dsp::RenderResult result;
    result.sampleRate = s.sampleRate;
    result.lengthLabel = makeLengthLabel (s);
    result.reverbTypeName = reverbTypeName (s.reverbType);
    result.bpm = s.bpm;

    bool complete = false;

    try
    {
        check.allowHelperThreads (threads != RenderThreads::one);
        Render { take, s, check, result }.run();
        complete = ! check.cancelled();
    }
    catch (const std::exception&)
    {
        // Out of memory: nothing may leave the render thread.
    }

    if (! complete)
    {
        result.swell = juce::AudioBuffer<float>();
        result.tail = juce::AudioBuffer<float>();
        result.phrase = juce::AudioBuffer<float>();
    }

    return result;
}

} // namespace vesperon
