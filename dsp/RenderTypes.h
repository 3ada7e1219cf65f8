#pragma once

#include "ModuleOrder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace vesperon
{

namespace dsp
{

// One phrase. Filled by its creator, then shared read-only between threads.
struct Take
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 48000.0;
};

std::shared_ptr<Take> makeSharedTake();

// One finished render; immutable once published.
struct RenderResult
{
    RenderResult() = default;
    RenderResult (RenderResult&&) noexcept = default;
    RenderResult& operator= (RenderResult&&) noexcept = default;
    RenderResult (const RenderResult&) = delete;
    RenderResult& operator= (const RenderResult&) = delete;

    juce::AudioBuffer<float> swell;   // its last sample is the instant the phrase starts
    juce::AudioBuffer<float> tail;    // what sounds from the phrase start on
    juce::AudioBuffer<float> phrase;  // the first seconds of the phrase with the tail mixed in
    double sampleRate = 48000.0;
    juce::String lengthLabel;
    juce::String reverbTypeName;
    double bpm = 120.0;
    int renderId = 0;
};

} // namespace dsp

enum class ReverbType : int
{
    room = 0,
    chamber,
    hall,
    plate,
    cathedral,
    bloom,
    shimmer,
    echoBack
};

constexpr int numReverbTypes = 8;

// Display name of a reverb type, "Room" .. "Echo Back"; empty outside 0..7.
juce::String reverbTypeName (int type);

enum class LengthDivision : int
{
    sixteenth = 0,
    eighth,
    quarter,
    halfBar,
    oneBar,
    twoBars,
    fourBars
};

// A LengthDivision in quarter-note beats under the given time signature.
double divisionBeats (int division, int numerator, int denominator) noexcept;

// Everything one render depends on, copied by value into the worker.
struct RenderSettings
{
    double sampleRate = 48000.0;
    bool lengthIsSync = true;
    int lengthSync = 3;
    float lengthMs = 1000.0f;
    double bpm = 120.0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    int reverbType = 3;
    float shape = 50.0f;
    float width = 100.0f;
    float level = 0.0f;
    float highPass = 20.0f;
    int lowCut = 0;
    float lowPass = 20000.0f;
    bool riserOn = false;
    float riserPitch = -12.0f;
    float riserCurve = 50.0f;
    bool satOn = false;
    float satDrive = 40.0f;
    float satMix = 100.0f;
    bool sweepOn = false;
    float sweepFrom = 400.0f;
    float sweepCurve = 50.0f;
    bool modOn = false;
    float modRate = 0.8f;
    float modDepth = 50.0f;
    bool tremOn = false;
    int tremRate = 2;
    float tremDepth = 60.0f;
    int curve = 0;
    float gapMs = 0.0f;
    int tailMode = 0;
    float tailSmooth = 60.0f;
    float reVerb = 0.0f;
    bool freezeOn = false;
    float freezeHold = 60.0f;
    bool gateOn = false;
    int gatePattern = 65535;
    int gateRate = 1;
    ModuleOrder moduleOrder = defaultModuleOrder();

    // Field by field with plain ==, so a NaN field never matches.
    bool operator== (const RenderSettings& other) const noexcept;
    bool operator!= (const RenderSettings& other) const noexcept { return ! (*this == other); }
};

} // namespace vesperon
