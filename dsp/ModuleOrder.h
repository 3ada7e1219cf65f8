#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vesperon
{

// The seven swell modules, in their default running order.
enum class RenderModule : int
{
    riser = 0,
    sat = 1,
    sweep = 2,
    mod = 3,
    trem = 4,
    gate = 5,
    freeze = 6
};

constexpr int numRenderModules = 7;

// Entry i is the id of the module that runs i-th.
using ModuleOrder = std::array<int, numRenderModules>;

ModuleOrder defaultModuleOrder() noexcept;

// Token of a module id ("riser" .. "freeze"); empty for an id outside 0..6.
const char* moduleToken (int id) noexcept;

// Stored form: the seven tokens joined by "," with no spaces.
juce::String formatModuleOrder (const ModuleOrder& order);

// Forgiving reader: any text gives a full permutation. Unknown, empty and repeated
// tokens are dropped; missing modules are appended in id order.
ModuleOrder parseModuleOrder (const juce::String& text);

} // namespace vesperon
