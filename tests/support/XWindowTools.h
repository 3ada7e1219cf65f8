#pragma once

// Driving real windows on an X server (Xvfb in the tests): finding them, moving the
// pointer, clicking, dragging and typing through the XTEST extension (xdotool), and
// grabbing what the server shows into a PNG file. The events travel through the X
// server like a user's, so they reach whatever window lies under the pointer or has
// the keyboard focus, in this process or another.
//
// Coordinates are screen pixels. Each call runs the tool to completion; the caller
// pumps its message loop afterwards so that its windows see the events.
#include "MessageLoop.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace vesperon::test::x11
{

// The folder of this header, where grab_screen.py lies; a program that uses these
// tools defines VESPERON_TEST_SUPPORT_PATH as the folder's full path.
inline juce::File supportFolder()
{
    return juce::File (VESPERON_TEST_SUPPORT_PATH);
}

struct ToolResult
{
    bool ok = false;
    juce::String output;
};

// Runs a program with arguments (no shell); ok when it ran and exited with 0.
inline ToolResult runTool (const juce::StringArray& arguments, int timeoutMs = 20000)
{
    juce::ChildProcess process;
    ToolResult result;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();
    result.ok = process.waitForProcessToFinish (timeoutMs) && process.getExitCode() == 0;
    return result;
}

inline bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    return runTool (command).ok;
}

// The NAME=value lines xdotool prints with "--shell"; empty when it failed.
inline juce::StringPairArray shellValues (const juce::StringArray& arguments)
{
    const auto result = runTool (arguments);
    juce::StringPairArray values;

    for (const auto& line : juce::StringArray::fromLines (result.output))
        if (result.ok && line.contains ("="))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

    return values;
}

// Where the pointer stands now ({ -1, -1 } when the tool cannot tell).
inline juce::Point<int> pointerLocation()
{
    const auto values = shellValues ({ "xdotool", "getmouselocation", "--shell" });
    return values.size() > 0 ? juce::Point<int> (values["X"].getIntValue(), values["Y"].getIntValue()) : juce::Point<int> (-1, -1);
}

inline bool movePointer (juce::Point<int> screen)
{
    // "--sync" waits until the pointer has moved, which a move to where it already
    // stands never does: the tool would sit out its whole time-out.
    if (pointerLocation() == screen)
        return true;

    return xdotool ({ "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) });
}

// Button 1 is the left, 3 the right.
inline bool click (juce::Point<int> screen, int button = 1)
{
    return movePointer (screen) && xdotool ({ "click", juce::String (button) });
}

inline bool doubleClick (juce::Point<int> screen)
{
    return movePointer (screen) && xdotool ({ "click", "--repeat", "2", "--delay", "80", "1" });
}

inline bool pressButton (int button = 1) { return xdotool ({ "mousedown", juce::String (button) }); }
inline bool releaseButton (int button = 1) { return xdotool ({ "mouseup", juce::String (button) }); }

// Presses at from, moves to to in steps (so the window sees a drag, not a jump) and
// releases there.
inline bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 8)
{
    if (! movePointer (from) || ! pressButton())
        return false;

    bool ok = true;

    for (int i = 1; i <= steps && ok; ++i)
        ok = movePointer (from + (to - from) * i / steps);

    return releaseButton() && ok;
}

// A key or chord as xdotool names it: "ctrl+z", "ctrl+shift+z", "Return".
inline bool key (const juce::String& chord)
{
    return xdotool ({ "key", "--clearmodifiers", chord });
}

// Ids of the visible windows whose name matches the regular expression.
inline juce::Array<juce::uint64> findWindows (const juce::String& namePattern)
{
    juce::Array<juce::uint64> ids;
    const auto result = runTool ({ "xdotool", "search", "--onlyvisible", "--name", namePattern });

    for (const auto& line : juce::StringArray::fromLines (result.output))
        if (line.trim().isNotEmpty())
            ids.add (static_cast<juce::uint64> (line.trim().getLargeIntValue()));

    return ids;
}

// Where a window lies on the screen (empty when the tool cannot tell).
inline juce::Rectangle<int> windowGeometry (juce::uint64 window)
{
    const auto values = shellValues ({ "xdotool", "getwindowgeometry", "--shell", juce::String (window) });

    if (values.size() == 0)
        return {};

    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}

inline bool grabWindow (juce::uint64 window, const juce::File& png)
{
    png.getParentDirectory().createDirectory();
    return runTool ({ "/usr/bin/python3", supportFolder().getChildFile ("grab_screen.py").getFullPathName(),
                      png.getFullPathName(), "window", juce::String (window) }).ok;
}

inline bool grabScreenArea (juce::Rectangle<int> area, const juce::File& png)
{
    png.getParentDirectory().createDirectory();
    return runTool ({ "/usr/bin/python3", supportFolder().getChildFile ("grab_screen.py").getFullPathName(),
                      png.getFullPathName(), "area", juce::String (area.getX()), juce::String (area.getY()),
                      juce::String (area.getWidth()), juce::String (area.getHeight()) }).ok;
}

// Grabs the window until its picture shows what `shown` looks for, or the bound
// passes: a window is mapped before it is painted, and a busy machine paints late.
// Returns the last picture grabbed (invalid when no grab worked).
inline juce::Image grabWhen (juce::uint64 window, const juce::File& png,
                             const std::function<bool (const juce::Image&)>& shown, int boundMs = 15000)
{
    juce::Image picture;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (boundMs);

    for (;;)
    {
        if (grabWindow (window, png))
            picture = juce::ImageFileFormat::loadFrom (png);

        if ((picture.isValid() && shown (picture)) || juce::Time::getMillisecondCounter() >= deadline)
            return picture;

        const auto next = juce::Time::getMillisecondCounter() + 100;
        pumpUntil ([next] { return juce::Time::getMillisecondCounter() >= next; }, 1000);
    }
}

} // namespace vesperon::test::x11
