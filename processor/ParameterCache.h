#pragma once

#include "ParameterSpec.h"

#include <array>
#include <atomic>

namespace vesperon
{

// Lock-free access to every parameter's plain value by table row, for the audio
// thread, the timer's render snapshot and the editor's controls.
struct ParameterCache
{
    ParameterCache() = default;
    explicit ParameterCache (juce::AudioProcessorValueTreeState& state);

    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::array<std::atomic<float>*, numParameterSpecs> values {};
};

} // namespace vesperon
