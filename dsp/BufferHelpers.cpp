/*
 * Peak, gain and mixing helpers over float buffers, plus coefficient setup for the state-variable
 * filter stage. normaliseToPeak builds on peakLevel and applyGain. The moving addBufferScaled
 * falls back to the copying one unless both buffers are stereo and the source is the longer.
 */
#include "BufferHelpers.h"

#include <cmath>

namespace vesperon
{

float peakLevel (const juce::AudioBuffer<float>& buffer) noexcept
{
    float peak = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

    return peak;
}

void normaliseToPeak (juce::AudioBuffer<float>& buffer, float target) noexcept
{
    const float peak = peakLevel (buffer);

    // Silent buffers are left alone rather than boosted by a huge gain. A peak of 0.5 with target
    // 1 gives gain 2.
    if (peak > 1.0e-7f)
        applyGain (buffer, target / peak);
}

void applyGain (juce::AudioBuffer<float>& buffer, float gain) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), gain, buffer.getNumSamples());
}

void applyGainRamp (juce::AudioBuffer<float>& buffer, int start, int n, float startGain, float endGain) noexcept
{
    if (n <= 0)
        return;

    // With n = 4 from 0 to 1 the gains are 0, 0.25, 0.5 and 0.75. The caller must keep start + n
    // inside every channel.
    const float step = (endGain - startGain) / (float) n;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c);

        for (int k = 0; k < n; ++k)
            data[start + k] *= startGain + (float) k * step;
    }
}

void addBufferScaled (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, float gain)
{
    const int n = source.getNumSamples();

    // The growth keeps existing samples and clears the new space, but only the first two channels
    // are ever added.
    if (destination.getNumSamples() < n)
        destination.setSize (2, n, true, true, false);

    for (int c = 0; c < std::min (2, std::min (source.getNumChannels(), destination.getNumChannels())); ++c)
        juce::FloatVectorOperations::addWithMultiply (destination.getWritePointer (c), source.getReadPointer (c), gain, n);
}

void addBufferScaled (juce::AudioBuffer<float>& destination, juce::AudioBuffer<float>&& source, float gain)
{
    const int n = destination.getNumSamples();

    if (n >= source.getNumSamples() || source.getNumChannels() != 2 || destination.getNumChannels() != 2)
    {
        addBufferScaled (destination, static_cast<const juce::AudioBuffer<float>&> (source), gain);
        return;
    }

    // Every sum is the one the growing destination would hold: an addition does not care
    // which side its terms stand on, and past the destination's end 0 + x is x.
    if (gain != 1.0f)
        applyGain (source, gain);

    // An empty destination adds nothing; the source, already scaled, then becomes the whole
    // result.
    for (int c = 0; c < 2 && n > 0; ++c)
        juce::FloatVectorOperations::add (source.getWritePointer (c), destination.getReadPointer (c), n);

    destination = std::move (source);
}

void SvfStage::setCutoff (double fc, double q, double sampleRate) noexcept
{
    // The cutoff is kept within 10 Hz and 0.45 of the rate, so tan's argument stays below pi/2,
    // e.g. at most 21600 Hz at 48 kHz.
    const double cutoff = clampTo (fc, 10.0, 0.45 * sampleRate);
    k = (float) (1.0 / q);
    // k is set first because setG reads it.
    setG (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
}

void SvfStage::setG (double g) noexcept
{
    // Computed in double and stored as float: a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2.
    const double a1d = 1.0 / (1.0 + g * (g + (double) k));
    const double a2d = g * a1d;
    a1 = (float) a1d;
    a2 = (float) a2d;
    a3 = (float) (g * a2d);
}

} // namespace vesperon
