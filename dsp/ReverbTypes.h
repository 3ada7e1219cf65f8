#pragma once

#include "CancelFlag.h"
#include "ReverbEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesperon
{

// Replaces a stereo buffer with its fully wet reverb of the given type; same length.
// A raised cancel flag stops the work early and leaves the buffer unfinished.
void applyReverbType (juce::AudioBuffer<float>& buffer, int type, const ReverbTypeTuning& tuning, float decaySeconds,
                      double bpm, double sampleRate, const CancelFlag* cancel = nullptr);

// One run of a fresh engine over the whole buffer.
void runReverbEngine (juce::AudioBuffer<float>& buffer, double sampleRate, const ReverbTypeTuning& tuning,
                      float decaySeconds, const CancelFlag* cancel = nullptr);

// The buffer one octave higher, same length, from double-speed Hann grains.
void shiftOctaveUp (juce::AudioBuffer<float>& buffer, double sampleRate);

// The stereo buffer replaced by its eighth-note ping-pong echoes alone.
void applyPingPongEcho (juce::AudioBuffer<float>& buffer, double bpm, double sampleRate);

} // namespace vesperon
