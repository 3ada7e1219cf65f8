#pragma once

#include "CancelFlag.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesperon
{

// The reorderable swell modules. Each works in place on the stereo swell, whose last
// sample is the instant the phrase starts; anything that must line up with the phrase
// is counted back from there. Percentages are clamped to 0..100. A cancelled check stops
// a module part-way and leaves the swell unfinished (the render is then discarded).

// Maps a curve percentage to an exponent: 0.25 at 0 %, 1 at 50 %, 4 at 100 %.
double curveExponent (double percent) noexcept;

// Varispeed read that starts `pitch` semitones low and reaches normal speed at the end.
void applyPitchRiser (juce::AudioBuffer<float>& swell, float pitch, float curve, CancelCheck* check = nullptr);

// The swell's amplitude rise: 0 "Build", 1 "Even", 2 "Late Rush", 3 "Bloom".
void applySwellCurve (juce::AudioBuffer<float>& swell, int curve, float shape, double sampleRate, CancelCheck* check = nullptr);

void applySaturation (juce::AudioBuffer<float>& swell, float drive, float mix, CancelCheck* check = nullptr) noexcept;

// A rising two-pole low-pass that opens towards the phrase.
void applyFilterSweep (juce::AudioBuffer<float>& swell, float from, float curve, double sampleRate,
                       CancelCheck* check = nullptr) noexcept;

// Chorus-like moving delay mixed half and half with the dry swell.
void applyModulation (juce::AudioBuffer<float>& swell, float rate, float depth, double sampleRate, CancelCheck* check = nullptr);

void applyTremolo (juce::AudioBuffer<float>& swell, int rate, float depth, double bpm, double sampleRate,
                   CancelCheck* check = nullptr) noexcept;

// Sixteen steps of the pattern's bits, bit 15 being the step that ends at the phrase.
void applyGate (juce::AudioBuffer<float>& swell, int pattern, int rate, double bpm, double sampleRate,
               CancelCheck* check = nullptr) noexcept;

// Per-sample gains that hold the swell up near `hold` % of its level at the phrase.
std::vector<float> computeFreezeEnvelope (const juce::AudioBuffer<float>& swell, float hold, double sampleRate,
                                          CancelCheck* check = nullptr);

} // namespace vesperon
