#pragma once

#include "CancelFlag.h"
#include "ReverbEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace vesperon
{

// Replaces a stereo buffer with its fully wet reverb of the given type; same length.
// A cancelled check stops the work early and leaves the buffer unfinished.
// When only the output from firstNeeded on matters, input older than
// reverbMemoryDecays decay times before it is treated as silence: it would arrive
// attenuated by 60 dB per decay time, far below float resolution, and skipping it
// saves most of the work on a long phrase with a short swell. The output before
// firstNeeded is then not meaningful.
// A buffer that holds only the end of a longer signal names where it starts
// (startOffset), so that the line modulation runs in step with the whole signal.
void applyReverbType (juce::AudioBuffer<float>& buffer, int type, const ReverbTypeTuning& tuning, float decaySeconds,
                      double bpm, double sampleRate, CancelCheck* check = nullptr, int firstNeeded = 0,
                      juce::int64 startOffset = 0);

inline constexpr double reverbMemoryDecays = 2.5;   // 150 dB, below even 24-bit resolution

// Where a reverb over a signal that is never held whole reads it: fills [from, from + count)
// of both channels.
using ReverbSource = std::function<void (float* left, float* right, juce::int64 from, int count)>;

// Where a streamed reverb writes the output it keeps, counted from the first kept sample:
// the first firstLength samples to `first` and the rest to `rest`, each from its index 0.
// A signal whose output goes on past what one buffer holds lands in two without a copy.
struct ReverbOutput
{
    float* first[2];
    float* rest[2] { nullptr, nullptr };
    juce::int64 firstLength = std::numeric_limits<juce::int64>::max();

    float* at (int channel, juce::int64 index) const noexcept
    {
        return index < firstLength ? first[channel] + index : rest[channel] + (index - firstLength);
    }

    // Indices from here on that lie in one buffer, at most count.
    juce::int64 run (juce::int64 index, juce::int64 count) const noexcept
    {
        return index < firstLength ? std::min (count, firstLength - index) : count;
    }
};

// applyReverbType over a signal of n samples read from source, keeping only the output
// from firstNeeded on (n - firstNeeded samples). Only Echo Back holds the whole signal;
// the others read it a block at a time.
void applyReverbTypeStreamed (const ReverbSource& source, int n, const ReverbOutput& output, int type,
                              const ReverbTypeTuning& tuning, float decaySeconds, double bpm, double sampleRate,
                              CancelCheck* check, int firstNeeded, juce::int64 startOffset = 0);

// One run of a fresh engine over the buffer (from where firstNeeded allows).
void runReverbEngine (juce::AudioBuffer<float>& buffer, double sampleRate, const ReverbTypeTuning& tuning,
                      float decaySeconds, CancelCheck* check = nullptr, int firstNeeded = 0,
                      juce::int64 startOffset = 0);

// Samples of input before firstNeeded that still matter to one engine run.
int reverbMemorySamples (float decaySeconds, double sampleRate) noexcept;

// Samples of input before firstNeeded that still matter to applyReverbType, and the
// grid a shortened buffer must start on (the octave-up grains of Shimmer).
juce::int64 reverbTypeLookback (int type, float decaySeconds, double bpm, double sampleRate) noexcept;
int reverbTypeStartGrid (int type, double sampleRate) noexcept;

// The buffer one octave higher, same length, from double-speed Hann grains. A cancelled
// check stops it early and leaves the buffer unfinished.
void shiftOctaveUp (juce::AudioBuffer<float>& buffer, double sampleRate, CancelCheck* check = nullptr);

// The stereo buffer replaced by its eighth-note ping-pong echoes alone.
void applyPingPongEcho (juce::AudioBuffer<float>& buffer, double bpm, double sampleRate, CancelCheck* check = nullptr);

} // namespace vesperon
