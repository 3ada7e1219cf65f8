#pragma once

// A window manager on the test's X server for as long as the object lives: openbox,
// which decorates, places and focuses windows as a desktop's would. A click then goes
// first to the manager, which hands the keyboard focus to the clicked top-level window
// before the click reaches the window itself, as it does under a user's desktop.
#include "MessageLoop.h"
#include "XWindowTools.h"

namespace vesperon::test
{

class WindowManager
{
public:
    WindowManager()
    {
        // No session manager; the tests' throw-away home holds no configuration of it.
        started = process.start (juce::StringArray { "openbox", "--sm-disable" }, 0);

        // It has taken the screen once it answers for the desktops (EWMH).
        running = started && pumpUntil ([] { return x11::xdotool ({ "get_desktop" }); }, 20000);
    }

    ~WindowManager()
    {
        if (process.isRunning())
            process.kill();
    }

    bool isRunning() const { return running; }

private:
    juce::ChildProcess process;
    bool started = false, running = false;
};

} // namespace vesperon::test
