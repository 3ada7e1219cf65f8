#pragma once

// Drag and drop between real windows under Xvfb: a drag whose steps leave this
// program's message loop running between them, so its windows answer the X events of
// each step, and the GTK stand-in for a host's track. Pointer and keys go through
// XWindowTools.h.
#include "MessageLoop.h"
#include "XWindowTools.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesperon::test
{

// Keeps the message loop going for a while (windows settle; a drag's messages travel).
inline void pumpFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (ms);
    pumpUntil ([end] { return juce::Time::getMillisecondCounter() >= end; }, ms + 1000);
}

// Presses at `from`, moves 12 pixels (well past any drag threshold), then to `to` in
// steps, and releases there; the loop runs between the steps.
inline bool dragMouse (juce::Point<int> from, juce::Point<int> to, int steps = 12)
{
    bool ok = x11::movePointer (from);
    pumpFor (60);
    ok = ok && x11::pressButton (1);
    pumpFor (60);

    for (int i = 1; i <= 3; ++i)
    {
        ok = ok && x11::movePointer (from + juce::Point<int> (4 * i, 0));
        pumpFor (40);
    }

    const auto start = from + juce::Point<int> (12, 0);

    for (int i = 1; i <= steps; ++i)
    {
        ok = ok && x11::movePointer (start + (to - start) * i / steps);
        pumpFor (40);
    }

    pumpFor (150);
    ok = x11::releaseButton (1) && ok;
    pumpFor (300);
    return ok;
}

// The GTK 3 stand-in for a host's track: a drop target that logs what it receives, or
// a drag source that offers a list of files.
class GtkDndWindow
{
public:
    GtkDndWindow (const juce::String& mode, juce::Rectangle<int> bounds, const juce::File& logFile,
                  const juce::StringArray& uris = {})
        : log (logFile)
    {
        juce::StringArray args { "/usr/bin/python3", VESPERON_GTK_DND_SCRIPT, mode,
                                 juce::String (bounds.getX()), juce::String (bounds.getY()),
                                 juce::String (bounds.getWidth()), juce::String (bounds.getHeight()),
                                 log.getFullPathName() };
        args.addArray (uris);
        started = process.start (args, 0);
    }

    ~GtkDndWindow()
    {
        if (process.isRunning())
            process.kill();
    }

    // Pumps until the window is mapped (false when it never was).
    bool waitUntilReady()
    {
        return started && pumpUntil ([this] { return lines().contains ("READY"); }, 20000);
    }

    juce::StringArray lines() const
    {
        juce::StringArray result;
        result.addLines (log.loadFileAsString());
        result.removeEmptyStrings();
        return result;
    }

    // Every URI dropped so far, and the number of drops.
    juce::StringArray droppedUris() const
    {
        auto all = lines();
        all.removeString ("READY");
        juce::StringArray uris;

        for (const auto& line : all)
            if (! line.startsWith ("DROP ") && ! line.startsWith ("FILE"))
                uris.add (line);

        return uris;
    }

    // The file GLib reads each dropped URI as, the way a GTK host opens it; a URI it
    // refuses leaves no entry.
    juce::StringArray droppedFiles() const
    {
        juce::StringArray files;

        for (const auto& line : lines())
            if (line.startsWith ("FILE "))
                files.add (line.substring (5));

        return files;
    }

    int drops() const
    {
        int n = 0;

        for (const auto& line : lines())
            if (line.startsWith ("DROP "))
                ++n;

        return n;
    }

private:
    juce::File log;
    juce::ChildProcess process;
    bool started = false;
};

// The component's current pixels, as the window shows them.
inline juce::Image grab (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

} // namespace vesperon::test
