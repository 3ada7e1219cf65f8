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

// How a render may use threads. The forward tail depends only on the phrase, so it can
// render alongside the swell, and Shimmer's octave layers can follow its main reverb on a
// helper thread; the result is bit-identical either way.
enum class RenderThreads { one, helpers };

// The same, looking at the cancel flag through the given check (which measures the work
// between looks, over every thread of the render).
dsp::RenderResult renderSwell (const dsp::Take& take, const RenderSettings& s, CancelCheck& check,
                               RenderThreads threads = RenderThreads::helpers);

// Synced lengths are capped at this many seconds, which keeps every render's memory bounded.
inline constexpr double maxSwellSeconds = 60.0;

double swellLengthSeconds (const RenderSettings& s);
juce::String makeLengthLabel (const RenderSettings& s);

// The take at the given rate, as two channels, at most maxSamples long (only what is
// kept gets resampled). floor (length / ratio) samples, band-limited, with the take's
// first sample at time 0; a take at the render rate is copied as it is.
juce::AudioBuffer<float> resampleTake (const dsp::Take& take, double sampleRate,
                                       juce::int64 maxSamples = std::numeric_limits<juce::int64>::max());

// Whether a render can be made at this rate at all (positive, and every buffer of it within
// what an int can index); any other rate renders nothing.
bool renderRateIsUsable (double sampleRate) noexcept;

// Whether a render at this rate reads the take as it is (two channels at that rate);
// otherwise it renders from phraseAtRate (take, sampleRate).
bool takeIsReadInPlace (const dsp::Take& take, double sampleRate) noexcept;

// What a render at this rate reads of a take it cannot read in place: its first 10 s,
// resampled to two channels at the rate.
juce::AudioBuffer<float> phraseAtRate (const dsp::Take& take, double sampleRate);

// The snapshot with every non-finite number replaced by its default, so NaN or
// infinite host values can never reach the audio or a rounding.
RenderSettings withFiniteFields (const RenderSettings& s) noexcept;

} // namespace vesperon
