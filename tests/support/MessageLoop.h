#pragma once

// Runs the real JUCE message loop of a test program, our timers among it, until a
// condition holds or a bound passes; never a fixed sleep in the hope that it is enough.
#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
    // JUCE's own Linux message pump, as its plug-in wrappers call it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace vesperon::test
{

inline bool pumpUntil (const std::function<bool()>& done, int boundMs = 30000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (boundMs);

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (done())
            return true;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return done();
}

} // namespace vesperon::test
