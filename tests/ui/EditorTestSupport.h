#pragma once

// What the editor tests share: user folders in a scratch place, and a short phrase
// to render.
#include "ScratchFolder.h"
#include "UserFolders.h"
#include "VesperonProcessor.h"

#include <cmath>

namespace vesperon::test
{

// Points the user's music and application-data folders into a new scratch folder for
// as long as it lives.
class ScratchUserFolders
{
public:
    ScratchUserFolders()
    {
        platform::setUserFolderOverrides (root.getChildFile ("Music"), root.getChildFile ("AppData"));
    }

    ~ScratchUserFolders()
    {
        platform::setUserFolderOverrides ({}, {});
        root.deleteRecursively();
    }

    const juce::File root = makeScratchFolder ("vesperon-editor");
};

// Four plucked notes of one second at 48 kHz, the second channel a little quieter.
inline std::shared_ptr<dsp::Take> pluckedPhrase()
{
    auto take = dsp::makeSharedTake();
    take->sampleRate = 48000.0;
    take->buffer.setSize (2, 48000);
    const double notes[] { 220.0, 277.18, 329.63, 440.0 };

    for (int i = 0; i < 48000; ++i)
    {
        const int note = i / 12000;
        const double t = static_cast<double> (i % 12000) / 48000.0;
        const auto v = static_cast<float> (0.6 * std::exp (-6.0 * t) * std::sin (2.0 * juce::MathConstants<double>::pi * notes[note] * t));
        take->buffer.setSample (0, i, v);
        take->buffer.setSample (1, i, 0.8f * v);
    }

    return take;
}

// Sets the take and ticks the processor until its render has arrived (false when none
// came within the bound).
inline bool renderPhrase (VesperonProcessor& p, int boundMs = 60000)
{
    p.setTake (pluckedPhrase());
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (boundMs);

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        p.timerCallback();

        if (p.getEditorView()->result != nullptr)
            return true;

        juce::Thread::sleep (2);
    }

    return false;
}

} // namespace vesperon::test
