#pragma once

// What the SDK host's cases share beyond the host itself: the host's own X connection,
// a throw-away home for the plug-in's files, and serving the run loop until a condition holds.
#include "SdkHost.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace vesperon::sdkhost
{

// Hosts keep an X error handler of their own, and here it matters: on a server with
// no window manager the plug-in's toolkit finds some atoms missing and sets window
// properties with the zero atom, and Xlib's default handler would end the process on
// the error.
inline int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// An X connection of the host's own, with the host's error handler installed. Xvfb
// resets when its last client leaves and refuses connections meanwhile, as it may
// between two cases in one run: the connection is tried again for a while.
using DisplayConnection = std::unique_ptr<Display, int (*) (Display*)>;

inline DisplayConnection connectToDisplay()
{
    XSetErrorHandler (ignoreXError);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    Display* display = XOpenDisplay (nullptr);

    while (display == nullptr && std::chrono::steady_clock::now() < giveUp)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        display = XOpenDisplay (nullptr);
    }

    return { display, XCloseDisplay };
}

// A throw-away home for the plug-in's folders and its editor settings while a case
// runs, made before the module loads: the editor opens at the display's default size
// in its first skin rather than as a run before, or the user running the tests, left it.
class ScratchHome
{
public:
    ScratchHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vesperon-sdk-host-XXXXXX").string();

        if (::mkdtemp (pattern.data()) == nullptr)
            return;

        folder = pattern;

        if (const char* home = std::getenv ("HOME"))
            previousHome = home;

        ::setenv ("HOME", folder.c_str(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    ~ScratchHome()
    {
        if (folder.empty())
            return;

        if (previousHome.has_value())
            ::setenv ("HOME", previousHome->c_str(), 1);

        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    bool made() const { return ! folder.empty(); }

    ScratchHome (const ScratchHome&) = delete;
    ScratchHome& operator= (const ScratchHome&) = delete;

private:
    std::string folder;
    std::optional<std::string> previousHome;
};

// Serves the run loop until the condition holds; false when it still does not after a
// minute, a watchdog for a hang (or a frozen editor), never a measure of speed.
template <typename Condition>
inline bool serveUntil (RecordingRunLoop& runLoop, Condition&& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        runLoop.serve (10);
    }

    return true;
}

} // namespace vesperon::sdkhost
