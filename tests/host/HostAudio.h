#pragma once

// The host's audio thread for the bundle's hosted tests, and PLAY clicked until its
// output carries the plug-in's preview.
#include "HostSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace vesperon::hosttest
{

// The host's audio thread: blocks of 512 frames at 48 kHz, at about the pace of real
// time, under a play head at 120 BPM in 4/4. playPhrase rolls the transport, plays a
// half-second phrase on the track into the plug-in and stops the transport after it.
// While the transport stands the track is silent, so whatever the output carries then
// is the plug-in's preview: its loudest sample is kept, and how many blocks ago it
// was last heard.
class HostAudio : public juce::Thread,
                  public juce::AudioPlayHead
{
public:
    explicit HostAudio (juce::AudioPluginInstance& p) : juce::Thread ("host audio"), plugin (p)
    {
        plugin.setPlayHead (this);
        startThread();
    }

    ~HostAudio() override
    {
        stopThread (10000);
        plugin.setPlayHead (nullptr);
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (rolling.load());
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (position.load());
        return info;
    }

    void playPhrase() { phraseRequested = true; }
    bool transportRolls() const { return rolling.load() || phraseRequested.load(); }

    void resetPreview()
    {
        peak = 0.0f;
        blocksSinceHeard = 0;
    }

    float previewPeak() const { return peak.load(); }
    int blocksSincePreviewHeard() const { return blocksSinceHeard.load(); }

    static constexpr float phrasePeak = 0.1f;

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        int phraseFrame = phraseLength + tailLength;

        while (! threadShouldExit())
        {
            if (phraseRequested.exchange (false))
            {
                phraseFrame = 0;
                rolling = true;
            }

            const bool roll = rolling.load();

            for (int i = 0; i < block; ++i, ++phraseFrame)
            {
                const double t = phraseFrame / 48000.0;
                const auto s = roll && phraseFrame < phraseLength
                                   ? static_cast<float> (phrasePeak * std::exp (-6.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t))
                                   : 0.0f;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }

            plugin.processBlock (buffer, midi);

            if (roll)
            {
                position += block;
                rolling = phraseFrame < phraseLength + tailLength;
            }
            else
            {
                const auto heard = buffer.getMagnitude (0, block);
                peak = std::max (peak.load(), heard);
                blocksSinceHeard = heard > 1.0e-3f ? 0 : blocksSinceHeard + 1;
            }

            wait (10);
        }
    }

    static constexpr int block = 512, phraseLength = 24000, tailLength = 4800;

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> rolling { false }, phraseRequested { false };
    std::atomic<juce::int64> position { 0 };
    std::atomic<float> peak { 0.0f };
    std::atomic<int> blocksSinceHeard { 0 };
};

// PLAY, clicked until the host's output carries the preview (the render of a new take
// or setting takes a moment, and PLAY does nothing before it is in), then left until
// the preview has ended: its peak, or 0 when it never sounded.
inline float playPreview (HostAudio& audio, const std::function<void()>& clickPlay)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        audio.resetPreview();
        clickPlay();

        if (pumpUntil ([&] { return audio.previewPeak() > 0.01f; }, 3000))
        {
            pumpUntil ([&] { return audio.blocksSincePreviewHeard() > 50; }, 20000);
            return audio.previewPeak();
        }
    }

    return 0.0f;
}

} // namespace vesperon::hosttest
