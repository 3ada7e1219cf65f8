#pragma once

#include "ScratchFolder.h"
#include "UserFolders.h"
#include "VesperonProcessor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace vesperon::test
{

// A scratch folder that stands in for the user's music and application-data folders.
class ScratchFolders
{
public:
    ScratchFolders()
        : root (makeScratchFolder ("vesperon-test"))
    {
        platform::setUserFolderOverrides (root.getChildFile ("Music"), root.getChildFile ("AppData"));
    }

    ~ScratchFolders()
    {
        platform::setUserFolderOverrides ({}, {});
        root.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return root.getChildFile (name); }

    const juce::File root;
};

// Runs the shell command; true when it exits with status 0.
inline bool run (const juce::String& command)
{
    return std::system (command.toRawUTF8()) == 0;
}

inline juce::String quoted (const juce::File& f) { return "'" + f.getFullPathName() + "'"; }

// Calls the processor's timer the way the message loop does, until done() or the bound.
inline bool tickUntil (VesperonProcessor& p, const std::function<bool()>& done, int boundMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (boundMs);

    while (std::chrono::steady_clock::now() < deadline)
    {
        p.timerCallback();

        if (done())
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return false;
}

// A play head whose answers the test sets per block.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void set (bool playing, juce::Optional<double> bpm = 120.0, juce::Optional<TimeSignature> sig = TimeSignature { 4, 4 })
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setTimeSignature (sig);
        position = info;
    }

    juce::Optional<PositionInfo> position;
};

// A render result made by hand: swell, phrase and tail filled with recognisable ramps.
inline std::shared_ptr<dsp::RenderResult> makeResult (int swellLength, int phraseLength, int tailLength, int renderId,
                                                      double rate = 48000.0)
{
    auto r = std::make_shared<dsp::RenderResult>();
    r->sampleRate = rate;
    r->renderId = renderId;
    r->reverbTypeName = "Plate";
    r->lengthLabel = juce::String::fromUTF8 ("1/2 Bar \xc2\xb7 120 BPM");

    const auto fill = [] (juce::AudioBuffer<float>& b, int n, float base)
    {
        if (n <= 0)
            return;

        b.setSize (2, n);

        for (int i = 0; i < n; ++i)
        {
            b.setSample (0, i, base + 0.25f * static_cast<float> (i % 97) / 97.0f);
            b.setSample (1, i, -base - 0.25f * static_cast<float> (i % 89) / 89.0f);
        }
    };

    fill (r->swell, swellLength, 0.1f);
    fill (r->phrase, phraseLength, 0.5f);
    fill (r->tail, tailLength, 0.3f);
    return r;
}

inline void setParameter (VesperonProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

} // namespace vesperon::test
