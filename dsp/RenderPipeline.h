#pragma once

#include "RenderTypes.h"

#include <atomic>

namespace vesperon
{

// Set from another thread to abandon a render; the pipeline looks at it between
// stages and inside its long loops, and a cancelled render returns an empty result.
using CancelFlag = std::atomic<bool>;

// Turns one take and one snapshot into a swell, a tail and a phrase buffer.
// Never throws: a render that cannot get its memory returns empty buffers.
dsp::RenderResult renderSwell (const dsp::Take& take, const RenderSettings& s, const CancelFlag* cancel = nullptr);

double swellLengthSeconds (const RenderSettings& s);
juce::String makeLengthLabel (const RenderSettings& s);
juce::AudioBuffer<float> resampleTake (const dsp::Take& take, double sampleRate);

} // namespace vesperon
