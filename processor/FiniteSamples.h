#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vesperon
{

// Takes come from the host's input and from float files, and either may hold NaN or
// infinities: one such sample spreads through every stage of a render and turns the
// whole swell into full-scale DC. Every road that makes a take turns them into silence,
// before anything measures a level.
inline float finiteOrZero (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}

inline void zeroNonFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = finiteOrZero (samples[i]);
    }
}

} // namespace vesperon
