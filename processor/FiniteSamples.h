#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesperon
{

// Takes come from the host's input and from float files, and either may hold NaN,
// infinities or finite values no sound has (a float file can hold 1e38). One such
// sample spreads through every stage of a render and turns the whole swell into
// full-scale DC, or reaches the host's output through the preview. Every road that
// makes a take turns them into silence, before anything measures a level.
//
// The bound sits 24 dB above full scale, so the overs of a hot float phrase pass as
// they are. Beyond it a sample is broken, not loud, and is silenced rather than
// clipped: clipped to the bound it would be a click the swell is built around, and it
// would render differently after a reload, since a saved take holds full scale.
constexpr float sampleBound = 16.0f;

// Plain comparisons, which a NaN fails: cheap enough for every sample the audio
// thread records.
inline float sampleOrSilence (float sample) noexcept
{
    return sample >= -sampleBound && sample <= sampleBound ? sample : 0.0f;
}

inline void silenceBrokenSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = sampleOrSilence (samples[i]);
    }
}

} // namespace vesperon
