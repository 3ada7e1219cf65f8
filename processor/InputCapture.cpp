/*
 * Records one take from the input into a two-channel buffer on the audio thread, and hands it to
 * the message thread through the state atomic. process waits in Listening until a frame reaches
 * triggerLevel, then records from that frame on. Recording finishes when the buffer fills, when
 * the host stops, when capture is disarmed, or, with no transport position, after 1.5 s of
 * silence. collectTake trims the trailing silence, copies the take out and returns the buffer to
 * Listening.
 */
#include "InputCapture.h"

#include "FiniteSamples.h"

#include <algorithm>
#include <cmath>

namespace vesperon
{

void InputCapture::prepare (double newSampleRate, double seconds)
{
    sampleRate = newSampleRate;
    // For example, 48000 Hz and 8 s give 384000 frames; the floor of 1 keeps the buffer from being
    // empty when seconds is zero or negative.
    maxSamples = std::max (1, static_cast<int> (sampleRate * seconds));
    buffer.setSize (2, maxSamples, false, true, false);
    buffer.clear();
    writePos.store (0);
    state.store (Listening);
    silentRun = 0;
    wasRolling = false;
    capturedThisRoll = false;
}

void InputCapture::process (const juce::AudioBuffer<float>& input, int numSamples, bool armed,
                            bool positionKnown, bool playing) noexcept
{
    const bool rolling = positionKnown && playing;
    // Edges compare against the previous block, so wasRolling is updated before any early return
    // below.
    const bool startEdge = rolling && ! wasRolling;
    const bool stopEdge = positionKnown && ! playing && wasRolling;
    wasRolling = rolling;

    // A new roll allows one more take in it.
    if (startEdge)
        capturedThisRoll = false;

    auto current = state.load (std::memory_order_acquire);

    if (current == Finished)
        return;

    if (! armed)
    {
        state.store (current == Recording ? Finished : Idle, std::memory_order_release);
        return;
    }

    if (current == Idle)
    {
        current = Listening;
        state.store (Listening, std::memory_order_release);
    }
    else if (current == Recording && stopEdge)
    {
        state.store (Finished, std::memory_order_release);
        return;
    }

    // With a known position, frames are taken only while playing and before this roll's take;
    // without a position, capture always runs and silence ends it.
    if (positionKnown && (! playing || capturedThisRoll))
        return;

    const int channels = input.getNumChannels();

    if (channels <= 0 || buffer.getNumChannels() < 2)
        return;

    const float* left = input.getReadPointer (0);
    // Mono input feeds its one channel to both sides.
    const float* right = input.getReadPointer (std::min (channels - 1, 1));
    float* destLeft = buffer.getWritePointer (0);
    float* destRight = buffer.getWritePointer (1);
    // For example, 72000 frames at 48 kHz.
    const int silentLimit = static_cast<int> (sampleRate * 1.5);
    const int frames = std::min (numSamples, input.getNumSamples());
    int pos = writePos.load (std::memory_order_relaxed);

    for (int i = 0; i < frames; ++i)
    {
        // A broken sample is silence here, before the trigger looks at it.
        const float l = sampleOrSilence (left[i]);
        const float r = sampleOrSilence (right[i]);
        const float level = std::max (std::abs (l), std::abs (r));

        if (current == Listening)
        {
            if (level < triggerLevel)
                continue;

            // The triggering frame becomes the take's first frame.
            pos = 0;
            silentRun = 0;
            current = Recording;
            writePos.store (0, std::memory_order_relaxed);
            state.store (Recording, std::memory_order_release);
        }

        destLeft[pos] = l;
        destRight[pos] = r;
        silentRun = level < silenceLevel ? silentRun + 1 : 0;
        ++pos;

        if (pos >= maxSamples || (! positionKnown && silentRun > silentLimit))
        {
            // Only a full buffer with a known position blocks re-triggering until the next roll
            // starts.
            capturedThisRoll = positionKnown;
            writePos.store (pos, std::memory_order_relaxed);
            state.store (Finished, std::memory_order_release);
            return;
        }
    }

    writePos.store (pos, std::memory_order_relaxed);
}

float InputCapture::frameLevel (int index) const noexcept
{
    return std::max (std::abs (buffer.getSample (0, index)), std::abs (buffer.getSample (1, index)));
}

bool InputCapture::collectTake (juce::AudioBuffer<float>& out)
{
    if (state.load() != Finished)
        return false;

    int n = writePos.load();

    while (n > 0 && frameLevel (n - 1) < silenceLevel)
        --n;

    // Takes shorter than 50 ms (2400 frames at 48 kHz) are dropped, but the buffer is still handed
    // back.
    const bool ok = n >= static_cast<int> (sampleRate * 0.05);

    if (ok)
    {
        out.setSize (2, n, false, false, false);
        out.copyFrom (0, 0, buffer, 0, 0, n);
        out.copyFrom (1, 0, buffer, 1, 0, n);
    }

    writePos.store (0);
    // Storing Listening last returns the buffer to the audio thread.
    state.store (Listening);
    return ok;
}

} // namespace vesperon
