#pragma once

#include "CancelFlag.h"
#include "RenderTypes.h"

#include <limits>

namespace vesperon
{

// Turns one take and one snapshot into a swell, a tail and a phrase buffer.
// Never throws: a render that cannot get its memory, or that is cancelled, returns
// empty buffers (the result's label, type name, tempo and rate are still set).
dsp::RenderResult renderSwell (const dsp::Take& take, const RenderSettings& s, const CancelFlag* cancel = nullptr);

// Synced lengths are capped at this many seconds, which keeps every render's memory bounded.
inline constexpr double maxSwellSeconds = 60.0;

double swellLengthSeconds (const RenderSettings& s);
juce::String makeLengthLabel (const RenderSettings& s);

// The take at the given rate, as two channels, at most maxSamples long (only what is
// kept gets resampled). floor (length / ratio) samples, band-limited, with the take's
// first sample at time 0; a take at the render rate is copied as it is.
juce::AudioBuffer<float> resampleTake (const dsp::Take& take, double sampleRate,
                                       juce::int64 maxSamples = std::numeric_limits<juce::int64>::max());

// The snapshot with every non-finite number replaced by its default, so NaN or
// infinite host values can never reach the audio or a rounding.
RenderSettings withFiniteFields (const RenderSettings& s) noexcept;

} // namespace vesperon
