/*
 * Finishing stages that run on a rendered swell and its tail. One stage mixes a reverb back over
 * the swell and returns what rings past its end as a separate spill buffer. Another shifts the
 * swell in time and adds an overlapping end to a tail accumulator. The rest render a faded, fully
 * wet forward tail of the phrase, run cascaded high-pass and low-pass filters, set mid/side width,
 * and give short edge fades with a final clip. Long loops run through forEachPiece with a
 * CancelCheck, and the stages give up early where it returns false.
 */
#include "FinishingStages.h"

#include "BufferHelpers.h"
#include "DspMath.h"
#include "RenderMemory.h"
#include "ReverbTypes.h"

namespace vesperon
{

namespace
{
    // Copies only the channels both buffers have, so any extra channels in either buffer keep
    // their contents. A zero or negative count does nothing.
    void copyRange (juce::AudioBuffer<float>& destination, int destStart, const juce::AudioBuffer<float>& source,
                    int sourceStart, int count) noexcept
    {
        if (count <= 0)
            return;

        for (int c = 0; c < std::min (destination.getNumChannels(), source.getNumChannels()); ++c)
            destination.copyFrom (c, destStart, source, c, sourceStart, count);
    }

    // Clamps every sample into [-1, 1] in place, with the same channel as both source and
    // destination.
    void clipToUnit (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::clip (buffer.getWritePointer (c), buffer.getReadPointer (c), -1.0f, 1.0f,
                                               buffer.getNumSamples());
    }
}

// amount 0..100 becomes a in [0, 1]. The overhang is 1.5 × len seconds held to [0.5, 4]; for
// example, len 2 s at 48 kHz gives 3 s, which is 144000 spill samples.
juce::AudioBuffer<float> applyReVerb (juce::AudioBuffer<float>& swell, float amount, int reverbType,
                                      const ReverbTypeTuning& tuning, double len, double bpm, double sampleRate,
                                      CancelCheck* check)
{
    const double a = clampTo ((double) amount, 0.0, 100.0) / 100.0;
    const int d = swell.getNumSamples();
    const int channels = swell.getNumChannels();
    const int overhang = (int) (clampTo (1.5 * len, 0.5, 4.0) * sampleRate);

    // An empty swell is left untouched and gives an empty stereo spill.
    if (channels == 0 || d == 0)
        return juce::AudioBuffer<float> (2, 0);

    // The reverb of the swell and of the silence after it, read straight from the swell:
    // what rings over the swell and what spills past its end land in buffers of their own,
    // so no copy of the swell with room after it is made.
    RenderMemory wetMemory (2 * (size_t) d);
    // wet borrows both channels from one pooled block, so its samples start as an earlier render
    // left them.
    float* const wetChannels[2] { wetMemory.data(), wetMemory.data() + d };
    juce::AudioBuffer<float> wet (wetChannels, 2, d), spill (2, overhang);
    // A mono swell feeds its only channel to both reverb inputs.
    const float* const dry[2] { swell.getReadPointer (0), swell.getReadPointer (std::min (1, channels - 1)) };

    // Gives the reverb count samples from position from, zero-filling past the swell's end. For
    // example, d = 1000, from = 990 and count = 64 give 10 swell samples and 54 zeros; once from
    // passes d, every sample is zero.
    auto readSwell = [dry, d] (float* l, float* r, juce::int64 from, int count)
    {
        const int inSwell = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, (juce::int64) d - from);

        for (int c = 0; c < 2; ++c)
        {
            float* const out = c == 0 ? l : r;
            std::copy (dry[c] + from, dry[c] + from + inSwell, out);
            std::fill (out + inSwell, out + count, 0.0f);
        }
    };

    // d is handed over with the two destinations as the length of wet. The reverb runs over d +
    // overhang samples with a decay of 0.8 × len, held to [0.3, 8] seconds.
    const ReverbOutput output { { wet.getWritePointer (0), wet.getWritePointer (1) },
                                { spill.getWritePointer (0), spill.getWritePointer (1) }, d };
    applyReverbTypeStreamed (readSwell, d + overhang, output, reverbType, tuning, (float) clampTo (0.8 * len, 0.3, 8.0),
                             bpm, sampleRate, check, 0);

    // An abandoned render leaves the swell alone and spills nothing.
    if (hasStopped (check) || cancelled (check))
        return juce::AudioBuffer<float> (2, 0);

    // wet and spill get one shared gain, so their joint peak matches the swell's peak. A
    // near-silent result (peak at most 1e-7) is left unscaled rather than divided by almost
    // nothing.
    const float wetPeak = std::max (peakLevel (wet), peakLevel (spill));

    if (wetPeak > 1.0e-7f)
    {
        const float gain = peakLevel (swell) / wetPeak;
        applyGain (wet, gain);
        applyGain (spill, gain);
    }

    // At amount 0 the swell stays dry at gain 1 with no wet added. At amount 100 the dry part
    // drops to 0.6 and the wet comes in at 0.8.
    const float dryGain = (float) (1.0 - 0.4 * a);
    const float wetGain = (float) (0.8 * a);

    for (int c = 0; c < std::min (2, channels); ++c)
    {
        juce::FloatVectorOperations::multiply (swell.getWritePointer (c), dryGain, d);
        juce::FloatVectorOperations::addWithMultiply (swell.getWritePointer (c), wet.getReadPointer (c), wetGain, d);
    }

    // The spill takes the same wet gain, so it carries on at the level the wet had over the swell.
    applyGain (spill, wetGain);
    return spill;
}

void applyGap (juce::AudioBuffer<float>& swell, float gapMs, double sampleRate, juce::AudioBuffer<float>& tailAccumulator)
{
    // gapMs is held to [-50, 100] and turned into whole samples, rounding half away from zero; 10
    // ms at 48 kHz gives 480. A positive shift drops the first samples and leaves silence at the
    // end, and a shift of at least d leaves all silence.
    const juce::int64 shift = roundHalfAway (clampTo ((double) gapMs, -50.0, 100.0) * 0.001 * sampleRate);

    if (shift == 0)
        return;

    const int d = swell.getNumSamples();
    juce::AudioBuffer<float> moved (2, d);
    moved.clear();

    if (shift > 0)
    {
        if (shift < d)
            copyRange (moved, 0, swell, (int) shift, d - (int) shift);
    }
    else
    {
        // m is capped at d, so an overlap longer than the swell sends all of it to the
        // accumulator. The samples pushed past the end are added to tailAccumulator.
        const int m = (int) std::min (-shift, (juce::int64) d);
        copyRange (moved, m, swell, 0, d - m);

        juce::AudioBuffer<float> overlap (2, m);
        overlap.clear();
        copyRange (overlap, 0, swell, d - m, m);
        addBufferScaled (tailAccumulator, std::move (overlap), 1.0f);
    }

    swell = std::move (moved);
}

double tailLengthSeconds (int tailMode, double len) noexcept
{
    // For len 2 s, mode 2 gives 3 s (1.5 × len, held to [0.6, 6]) and any other mode gives 1 s
    // (0.5 × len, held to [0.25, 3]).
    return tailMode == 2 ? clampTo (1.5 * len, 0.6, 6.0) : clampTo (0.5 * len, 0.25, 3.0);
}

juce::AudioBuffer<float> renderTail (const juce::AudioBuffer<float>& phrase, int tailMode, float smooth, int reverbType,
                                     const ReverbTypeTuning& tuning, double len, double bpm, double sampleRate,
                                     CancelCheck* check)
{
    const double seconds = tailLengthSeconds (tailMode, len);
    const int n = (int) (seconds * sampleRate);

    // Only what the phrase does not fill starts silent.
    juce::AudioBuffer<float> tail (2, n);
    // A mono phrase is copied into both tail channels, and a phrase longer than the tail is cut at
    // n.
    const int copied = phrase.getNumChannels() > 0 ? std::min (n, phrase.getNumSamples()) : 0;

    for (int c = 0; c < 2 && copied > 0; ++c)
        tail.copyFrom (c, 0, phrase, std::min (c, phrase.getNumChannels() - 1), 0, copied);

    tail.clear (copied, n - copied);

    // The decay is tuning.decayScale × seconds, held to [0.25, 12].
    applyReverbType (tail, reverbType, tuning, (float) clampTo ((double) tuning.decayScale * seconds, 0.25, 12.0), bpm,
                     sampleRate, check);

    if (hasStopped (check))
        return {};

    // rise is 0 to 40 % of the tail, set by smooth, and fall is a quarter of it. Both are at least
    // 1, which keeps the divisions below defined. At n = 48000 and smooth 50, rise is 9600 and
    // fall is 12000.
    const int rise = std::max (1, (int) (n * 0.4 * clampTo ((double) smooth, 0.0, 100.0) / 100.0));
    const int fall = std::max (1, n / 4);
    const double pi = juce::MathConstants<double>::pi;

    // Only the faded ends are touched.
    auto fade = [&] (long long from, long long to)
    {
        for (auto i = (int) from; i < (int) to; ++i)
        {
            double v = 1.0;

            if (i < rise)
                v = 0.5 - 0.5 * std::cos (pi * (double) i / (double) rise);

            if (i >= n - fall)
                v *= 0.5 + 0.5 * std::cos (pi * (double) (i - (n - fall)) / (double) fall);

            for (int c = 0; c < 2; ++c)
                tail.getWritePointer (c)[i] *= (float) v;
        }
    };

    // The second pass starts no earlier than rise, so samples the first pass already covers are
    // never faded twice. The middle of the tail is not visited.
    const int fadeOutFrom = std::max (rise, n - fall);

    if (! forEachPiece (rise, 2, check, fade)
        || ! forEachPiece (n - fadeOutFrom, 2, check, [&] (long long from, long long to) { fade (fadeOutFrom + from, fadeOutFrom + to); }))
        return {};

    return tail;
}

void applyHighLowPass (juce::AudioBuffer<float>& buffer, float highPassHz, float lowPassHz, double sampleRate,
                       CancelCheck* check) noexcept
{
    applyHighLowPass ({ &buffer }, highPassHz, lowPassHz, sampleRate, check);
}

void applyHighLowPass (std::initializer_list<juce::AudioBuffer<float>*> parts, float highPassHz, float lowPassHz,
                       double sampleRate, CancelCheck* check) noexcept
{
    // The high-pass runs only above 20.5 Hz. The low-pass runs only below 19990 Hz and below 0.45
    // × sampleRate.
    const bool highPassOn = highPassHz > 20.5f;
    const bool lowPassOn = lowPassHz < 19990.0f && 0.45 * sampleRate > (double) lowPassHz;

    if (! highPassOn && ! lowPassOn)
        return;

    // Two second-order stages with these Q values make the fourth-order Butterworth response.
    constexpr double q1 = 0.5412, q2 = 1.3066;
    int channels = 0;

    for (const auto* part : parts)
        channels = std::max (channels, part->getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        // Each channel gets fresh filter state, which then carries from one part into the next, so
        // a split buffer filters as one.
        SvfStage high1, high2, low1, low2;
        high1.setCutoff (highPassHz, q1, sampleRate);
        high2.setCutoff (highPassHz, q2, sampleRate);
        low1.setCutoff (lowPassHz, q1, sampleRate);
        low2.setCutoff (lowPassHz, q2, sampleRate);

        for (auto* part : parts)
        {
            if (c >= part->getNumChannels())
                continue;

            auto* data = part->getWritePointer (c);

            if (! forEachPiece (part->getNumSamples(), 1, check, [&] (long long from, long long to)
                {
                    for (auto i = from; i < to; ++i)
                    {
                        float x = data[i];

                        if (highPassOn)
                            x = high2.tick (high1.tick (x).highPass).highPass;

                        if (lowPassOn)
                            x = low2.tick (low1.tick (x).lowPass).lowPass;

                        data[i] = x;
                    }
                }))
                return;
        }
    }
}

void applyStereoWidth (juce::AudioBuffer<float>& buffer, float width, CancelCheck* check) noexcept
{
    // width 0..200 becomes 0..2 as a scale on the side signal. With L = 1 and R = 0, w = 0 gives
    // 0.5 on both channels, and w = 2 gives 1.5 and -0.5.
    const float w = clampTo (width, 0.0f, 200.0f) / 100.0f;

    if (nearlyEqual (w, 1.0f) || buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    forEachPiece (buffer.getNumSamples(), 2, check, [&] (long long from, long long to)
    {
        for (auto i = from; i < to; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = (left[i] - right[i]) * 0.5f * w;
            left[i] = mid + side;
            right[i] = mid - side;
        }
    });
}

void applyFinalFades (juce::AudioBuffer<float>& swell, juce::AudioBuffer<float>& tail, double sampleRate) noexcept
{
    const int d = swell.getNumSamples();
    // m is 1.5 ms in samples but no more than a quarter of the swell: 72 samples at 48 kHz. A
    // swell shorter than 4 samples gets m = 0 and no fade.
    const int m = std::min (std::max (1, (int) (0.0015 * sampleRate)), d / 4);

    applyGainRamp (swell, d - m, m, 1.0f, 0.0f);
    clipToUnit (swell);

    const int e = tail.getNumSamples();

    if (e >= 1)
    {
        // The tail fade-in is likewise kept within a quarter of the tail.
        applyGainRamp (tail, 0, std::min (m, e / 4), 0.0f, 1.0f);
        clipToUnit (tail);
    }
}

} // namespace vesperon
