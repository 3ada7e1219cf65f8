#pragma once

#include "FactoryPresets.h"

#include <vector>

namespace vesperon
{

// The values of one roll, in the order they are set, drawn from the generator in
// that same order (a module's values are drawn even when the module ends up off).
std::vector<PresetSetting> drawRandomSettings (juce::Random& random);

// The generator rolls on the calling thread continue from: one per thread, seeded
// randomly when the thread first rolls.
juce::Random& rollGenerator();

} // namespace vesperon
