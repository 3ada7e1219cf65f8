#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesperon
{

// Largest absolute sample over every channel; 0 for an empty buffer.
float peakLevel (const juce::AudioBuffer<float>& buffer) noexcept;

// Scales the buffer so its peak becomes target; silent material (peak <= 1e-7) stays.
void normaliseToPeak (juce::AudioBuffer<float>& buffer, float target) noexcept;

void applyGain (juce::AudioBuffer<float>& buffer, float gain) noexcept;

// Sample start + k of every channel times startGain + k * (endGain - startGain) / n.
// The ramp never reaches endGain itself.
void applyGainRamp (juce::AudioBuffer<float>& buffer, int start, int n, float startGain, float endGain) noexcept;

// Adds source * gain into destination from sample 0, first growing destination to
// two channels of the source's length when it is shorter (content kept).
void addBufferScaled (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, float gain);

// The same, with a source that is not needed afterwards: when it is the longer, the sum is
// made in its memory and becomes the destination, so no buffer grows and none is copied.
void addBufferScaled (juce::AudioBuffer<float>& destination, juce::AudioBuffer<float>&& source, float gain);

// One trapezoidal state-variable filter stage; one per channel and cascade position.
struct SvfStage
{
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 1.414f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;

    struct Output
    {
        float lowPass;
        float highPass;
    };

    void setCutoff (double fc, double q, double sampleRate) noexcept;

    // Coefficients for a prewarped g = tan (pi * fc / sr) with the current k.
    void setG (double g) noexcept;

    void reset() noexcept { ic1eq = ic2eq = 0.0f; }

    Output tick (float x) noexcept
    {
        const float e = x - ic2eq;
        const float band = a1 * ic1eq + a2 * e;
        const float low = ic2eq + a2 * ic1eq + a3 * e;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return { low, x - k * band - low };
    }
};

// The same clamp as std::clamp, but well-defined when hi < lo (hi wins).
template <typename T>
T clampTo (T x, T lo, T hi) noexcept
{
    return std::min (std::max (x, lo), hi);
}

} // namespace vesperon
