#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vesperon
{

// Records the phrase that becomes the take, straight from the plug-in's input.
// Ownership of the buffer passes with `state`: the audio thread writes it only while
// Listening or Recording, the message thread reads it only while Finished and hands
// it back by storing Listening last.
class InputCapture
{
public:
    enum State : int
    {
        Idle = 0,
        Listening = 1,
        Recording = 2,
        Finished = 3
    };

    static constexpr float triggerLevel = 0.00316f;
    static constexpr float silenceLevel = 0.001f;

    InputCapture() = default;

    // Message thread, while the host is not processing. Discards any recording.
    void prepare (double newSampleRate, double seconds);

    // Audio thread, once per block. Allocates nothing and takes no lock.
    void process (const juce::AudioBuffer<float>& input, int numSamples, bool armed, bool positionKnown, bool playing) noexcept;

    // Message thread: true when out now holds a new two-channel take.
    bool collectTake (juce::AudioBuffer<float>& out);

    double getSampleRate() const noexcept { return sampleRate; }

private:
    juce::AudioBuffer<float> buffer;

public:
    std::atomic<int> state { Listening };
    std::atomic<int> writePos { 0 };

private:
    double sampleRate = 48000.0;
    int maxSamples = 1;
    int silentRun = 0;
    bool wasRolling = false;
    bool capturedThisRoll = false;

    float frameLevel (int index) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputCapture)
};

} // namespace vesperon
