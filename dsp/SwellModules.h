#pragma once

#include "CancelFlag.h"
#include "RenderTypes.h"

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

// Gains that hold the swell up near `hold` % of its level at the phrase: one per block of
// 30 ms, measured over every channel, and in between a straight line from one block's
// centre to the next. Empty when the work was called off.
struct FreezeEnvelope
{
    int length = 0;               // the samples it covers
    int block = 0;                // samples per block
    std::vector<double> gains;    // one per block

    bool empty() const noexcept { return gains.empty(); }
};

FreezeEnvelope computeFreezeEnvelope (const juce::AudioBuffer<float>& swell, float hold, double sampleRate,
                                      CancelCheck* check = nullptr);

// Sample i of every channel times the envelope's gain there, as far as both reach.
void applyFreezeEnvelope (juce::AudioBuffer<float>& swell, const FreezeEnvelope& envelope, CancelCheck* check = nullptr) noexcept;

// Every module in the settings' order, as the render runs them; the first module's slot
// holds the riser, the swell curve and a normalisation to 0.9, after which the freeze
// measures what it will hold up. A stereo swell whose check allows helper threads is worked
// on two threads, one per channel, which meet only where a value needs both channels; the
// result is bit-identical to one thread's.
void applySwellModules (juce::AudioBuffer<float>& swell, const RenderSettings& settings, CancelCheck& check);

} // namespace vesperon
