/*
 * Deterministic test material and buffer checks for the DSP tests. Each take factory gets a shared
 * take from dsp::makeSharedTake, sets its rate and sizes it to seconds times rate, truncated. It
 * fills the take from a juce::Random with a fixed seed, so every run yields the same samples. The
 * comparison helpers look at raw sample values: exact bits, largest difference, or finiteness.
 * raiseFlagDuring starts a second thread that stores to a CancelFlag partway through the given
 * work.
 */
#pragma once

#include "CancelFlag.h"
#include "RenderTypes.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace vesperon::test
{

// Deterministic phrase material: plucked decaying partials over a little noise.
inline std::shared_ptr<dsp::Take> pluckTake (double seconds, double rate, int channels = 2, float noise = 0.05f)
{
    auto take = dsp::makeSharedTake();
    take->sampleRate = rate;
    take->buffer.setSize (channels, (int) (seconds * rate));
    juce::Random random (42);

    // At 48000 Hz a new pluck starts every 5280 samples.
    const double pluckEvery = 0.11 * rate;

    for (int i = 0; i < take->buffer.getNumSamples(); ++i)
    {
        const double sinceStart = std::fmod ((double) i, pluckEvery);
        // Each pluck climbs five semitones, wrapped within an octave. For example, pluck 3 gives
        // 15 mod 12, which is 3 semitones above 220 Hz.
        const double pluckIndex = std::floor ((double) i / pluckEvery);
        const double hz = 220.0 * std::pow (2.0, std::fmod (pluckIndex * 5.0, 12.0) / 12.0);
        // The decay time constant is 30 ms, which is 1440 samples at 48000 Hz.
        const double env = std::exp (-sinceStart / (0.03 * rate));
        const double t = (double) i / rate;
        const double tone = env * (0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t)
                                   + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 2.0 * hz * t));

        // Channel 1 is the same tone at 0.8 level. Noise is drawn fresh for each channel and
        // sample from one generator, so the channels' noise differs.
        for (int c = 0; c < channels; ++c)
            take->buffer.setSample (c, i, (float) tone * (c == 0 ? 1.0f : 0.8f) + noise * (random.nextFloat() * 2.0f - 1.0f));
    }

    return take;
}

inline std::shared_ptr<dsp::Take> noiseTake (double seconds, double rate, float amplitude = 0.25f)
{
    auto take = dsp::makeSharedTake();
    take->sampleRate = rate;
    take->buffer.setSize (2, (int) (seconds * rate));
    juce::Random random (7);

    // Channel 0 takes all its values before channel 1, so the two channels hold different noise.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < take->buffer.getNumSamples(); ++i)
            take->buffer.setSample (c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));

    return take;
}

inline std::shared_ptr<dsp::Take> silentTake (double seconds, double rate)
{
    auto take = dsp::makeSharedTake();
    take->sampleRate = rate;
    take->buffer.setSize (2, (int) (seconds * rate));
    take->buffer.clear();
    return take;
}

inline juce::AudioBuffer<float> filledBuffer (int channels, int n, float value)
{
    juce::AudioBuffer<float> b (channels, n);

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, n);

    return b;
}

// Every sample finite and either zero or normal (no subnormals).
inline bool allFiniteAndNormal (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float x = b.getSample (c, i);

            // NaN, infinities and subnormals fail, while exact zero passes.
            if (! std::isfinite (x) || (x != 0.0f && ! std::isnormal (x)))
                return false;
        }

    return true;
}

inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;

    // Only the channels and samples both buffers share are compared, so a size mismatch alone
    // yields 0.
    for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return worst;
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Buffers of different shape never match. memcmp compares bit patterns, so +0 and -0 differ
    // while two identical NaNs match.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

// The most work one render can be given at a rate: 2 Bars at 120 BPM, every module, the
// long tail, the re-verb, both filters and a wide image.
inline RenderSettings everythingOn (int reverbType, double rate)
{
    RenderSettings s;
    s.sampleRate = rate;
    s.reverbType = reverbType;
    s.lengthSync = 5;
    s.tailMode = 2;
    s.reVerb = 50.0f;
    s.riserOn = s.satOn = s.sweepOn = s.modOn = s.tremOn = s.gateOn = s.freezeOn = true;
    s.riserPitch = -7.0f;
    s.gatePattern = 0xF7F7;
    s.lowCut = 2;
    s.lowPass = 6000.0f;
    s.width = 140.0f;
    return s;
}

inline bool isEmptyRender (const dsp::RenderResult& r)
{
    return r.swell.getNumSamples() == 0 && r.tail.getNumSamples() == 0 && r.phrase.getNumSamples() == 0;
}

// Runs work() while another thread raises the flag once it has yielded `yields` times,
// from when the work begins: a call-off at some moment of the work, further in the more
// yields it waits.
template <typename Work>
void raiseFlagDuring (CancelFlag& flag, int yields, Work&& work)
{
    std::atomic<bool> started { false };

    std::thread caller ([&]
    {
        // The yields are counted only from the moment the work begins, not from when the thread
        // starts.
        while (! started)
            std::this_thread::yield();

        for (int k = 0; k < yields; ++k)
            std::this_thread::yield();

        // If the work ends before the yields run out, the flag is still raised afterwards.
        flag.store (true);
    });

    started = true;
    work();
    // Joining before returning keeps `started` and `flag`, which the thread uses by reference,
    // alive until it finishes.
    caller.join();
}

} // namespace vesperon::test
