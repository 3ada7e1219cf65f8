#pragma once

#include "CancelFlag.h"
#include "ReverbEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesperon
{

// The stages after the swell modules. `len` is the swell length in seconds.

// Mixes a reverb of the whole swell back over it and returns the part that rings on
// past the swell's end (the spill).
juce::AudioBuffer<float> applyReVerb (juce::AudioBuffer<float>& swell, float amount, int reverbType,
                                      const ReverbTypeTuning& tuning, double len, double bpm, double sampleRate,
                                      CancelCheck* check = nullptr);

// Moves the swell earlier for a gap or later for an overlap; the overlapping end goes
// into the tail accumulator, so it still sounds over the phrase start.
void applyGap (juce::AudioBuffer<float>& swell, float gapMs, double sampleRate, juce::AudioBuffer<float>& tailAccumulator);

// The forward reverb of the phrase's beginning, faded in and out; fully wet.
juce::AudioBuffer<float> renderTail (const juce::AudioBuffer<float>& phrase, int tailMode, float smooth, int reverbType,
                                     const ReverbTypeTuning& tuning, double len, double bpm, double sampleRate,
                                     CancelCheck* check = nullptr);

// Seconds of the forward tail for a tail mode: 2 "Long", anything else "Short".
double tailLengthSeconds (int tailMode, double len) noexcept;

// Fourth-order Butterworth high-pass and low-pass; each only when inside its range.
void applyHighLowPass (juce::AudioBuffer<float>& buffer, float highPassHz, float lowPassHz, double sampleRate,
                       CancelCheck* check = nullptr) noexcept;

// The same over buffers that follow one another in time: the filters run on from each
// into the next.
void applyHighLowPass (std::initializer_list<juce::AudioBuffer<float>*> parts, float highPassHz, float lowPassHz,
                       double sampleRate, CancelCheck* check = nullptr) noexcept;

void applyStereoWidth (juce::AudioBuffer<float>& buffer, float width, CancelCheck* check = nullptr) noexcept;

// Fades the swell's last 1.5 ms out and the tail's start in, then clips both to [-1, 1].
void applyFinalFades (juce::AudioBuffer<float>& swell, juce::AudioBuffer<float>& tail, double sampleRate) noexcept;

} // namespace vesperon
