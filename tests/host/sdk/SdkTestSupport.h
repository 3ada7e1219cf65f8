#pragma once

// What the SDK host's cases share beyond the host itself: the host's own X connection
// and its X error handler, a throw-away home for the plug-in's files, and serving the
// run loop until a condition holds.
#include "SdkHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace vesperon::sdkhost
{

// The host's X error handler, installed as the host's connection opens and kept for the
// whole case, as a GTK 2 host keeps its own. GTK 2's ends the process on any X error,
// and so does Xlib's default handler; this one fails the case instead, and says what
// the error was and on which connection it came. A case that makes an error on the
// host's own connection on purpose announces it first, and it is counted instead.
class HostXErrorHandler
{
public:
    static void install (Display* hostDisplay)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().hostDisplay = hostDisplay;
        XSetErrorHandler (handle);
    }

    // Whether this handler is the one in place (a plug-in may put its own in place only
    // while it has control).
    static bool isInPlace()
    {
        const auto current = XSetErrorHandler (handle);
        XSetErrorHandler (current);
        return current == handle;
    }

    // The next error on the host's connection about this resource is one the case makes.
    static void expectOnHostConnection (unsigned long resource)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().expectedResource = resource;
    }

    static int expectedErrorsSeen()
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        return state().expectedSeen;
    }

    static int unexpectedErrorsSeen()
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        return state().unexpectedSeen;
    }

private:
    struct State
    {
        std::mutex mutex;
        Display* hostDisplay = nullptr;
        unsigned long expectedResource = 0;
        int expectedSeen = 0, unexpectedSeen = 0;
    };

    static State& state()
    {
        static State s;
        return s;
    }

    static int handle (Display* display, XErrorEvent* error)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        const bool onHostConnection = display == state().hostDisplay;

        if (onHostConnection && state().expectedResource != 0 && error->resourceid == state().expectedResource)
        {
            state().expectedResource = 0;
            ++state().expectedSeen;
            return 0;
        }

        ++state().unexpectedSeen;
        char text[128] = {};
        char request[128] = {};
        XGetErrorText (display, error->error_code, text, (int) sizeof (text));
        XGetErrorDatabaseText (display, "XRequest", std::to_string ((int) error->request_code).c_str(), "?",
                               request, (int) sizeof (request));
        std::ostringstream resource;
        resource << std::hex << error->resourceid;
        ADD_FAILURE() << "an X error reached the host's error handler (a GTK 2 host would end here): " << text
                      << " from request " << (int) error->request_code << " (" << request << ") on resource 0x"
                      << resource.str() << ", on " << (onHostConnection ? "the host's own connection" : "another connection (the plug-in's)");
        return 0;
    }
};

// An X connection of the host's own, with the host's error handler installed. Xvfb
// resets when its last client leaves and refuses connections meanwhile, as it may
// between two cases in one run: the connection is tried again for a while.
using DisplayConnection = std::unique_ptr<Display, int (*) (Display*)>;

inline DisplayConnection connectToDisplay()
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    Display* display = XOpenDisplay (nullptr);

    while (display == nullptr && std::chrono::steady_clock::now() < giveUp)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        display = XOpenDisplay (nullptr);
    }

    HostXErrorHandler::install (display);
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
