/*
 * Points each table row at its parameter's raw value, looked up by the row's id.
 */
#include "ParameterCache.h"

namespace vesperon
{

ParameterCache::ParameterCache (juce::AudioProcessorValueTreeState& state) : parameters (&state)
{
    for (int r = 0; r < numParameterSpecs; ++r)
        values[static_cast<size_t> (r)] = state.getRawParameterValue (getParameterSpec (r).id);
}

} // namespace vesperon
