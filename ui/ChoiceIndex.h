#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace vesperon::ui
{
// The whole index a choice or integer parameter's normalised value stands for:
// clamped to 0..1, snapped to a legal value by the parameter's range, then rounded
// half away from zero.
inline int choiceIndex (const juce::RangedAudioParameter& parameter, float normalised)
{
    return static_cast<int> (std::lround (parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised))));
}

inline int currentChoiceIndex (const juce::RangedAudioParameter& parameter)
{
    return choiceIndex (parameter, parameter.getValue());
}
}
