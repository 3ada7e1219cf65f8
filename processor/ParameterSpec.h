#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace vesperon
{

enum class ParameterKind : std::int32_t
{
    Float = 0,
    Bool = 1,
    Choice = 2,
    Int = 3
};

// One row of the fixed parameter table. Controls, presets and the render snapshot
// address parameters by row index, so rows never move.
struct ParameterSpec
{
    ParameterKind kind;
    const char* id;
    const char* name;
    float minValue;
    float maxValue;
    float defaultValue;
    float skew;
    const char* suffix;
    std::int32_t choiceList;
};

constexpr int numParameterSpecs = 36;

// Rows of the table the processor reads by number.
namespace row
{
    constexpr int captureOn = 0, lengthMode = 1, lengthSync = 2, lengthMs = 3, reverbType = 4,
                  shape = 5, width = 6, level = 7, highPass = 8, lowCut = 9, lowPass = 10,
                  riserOn = 11, riserPitch = 12, riserCurve = 13, satOn = 14, satDrive = 15, satMix = 16,
                  sweepOn = 17, sweepFrom = 18, sweepCurve = 19, modOn = 20, modRate = 21, modDepth = 22,
                  tremOn = 23, tremRate = 24, tremDepth = 25, curve = 26, gapMs = 27, tailMode = 28,
                  tailSmooth = 29, reVerb = 30, freezeOn = 31, freezeHold = 32, gateOn = 33,
                  gatePattern = 34, gateRate = 35;
}

// Row 0..35; no range check.
const ParameterSpec& getParameterSpec (int row);

// Choice list 1..8; any other number gives an empty array.
juce::StringArray getChoiceList (int list);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace vesperon
