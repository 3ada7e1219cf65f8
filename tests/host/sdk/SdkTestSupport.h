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
#include <iterator>
#include <map>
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

    // Whether this handler is the one in place (the plug-in must never put its own
    // there).
    static bool isInPlace() { return inPlace() == handle; }

    // The handler in place now, whoever put it there.
    static XErrorHandler inPlace()
    {
        const auto current = XSetErrorHandler (handle);
        XSetErrorHandler (current);
        return current;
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

    // Every error on this connection (another of the host's, used by a thread of its
    // own) is one the case makes: counted, from any thread, until the case stops.
    static void countEveryErrorOn (Display* connection)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().counted[connection] = 0;
    }

    static int countedErrorsSeenOn (Display* connection)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        const auto found = state().counted.find (connection);
        return found != state().counted.end() ? found->second : 0;
    }

    static void stopCounting()
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().counted.clear();
    }

    // The errors that failed the case: every one not announced.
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
        int expectedSeen = 0;
        std::map<Display*, int> counted;
        int unexpectedSeen = 0;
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

        if (const auto counted = state().counted.find (display); counted != state().counted.end())
        {
            ++counted->second;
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
//
// On a desktop the toolkit of a GTK host and the window manager have made the atoms of
// the window manager's protocols long before a plug-in loads; on a bare server the
// plug-in's toolkit finds them missing and names the zero atom in its requests. The
// host makes them first, as a desktop would have them.
using DisplayConnection = std::unique_ptr<Display, int (*) (Display*)>;

inline void makeTheDesktopsAtoms (Display* display)
{
    const char* names[] { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE",
                          "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                          "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                          "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                          "_XEMBED", "_XEMBED_INFO" };
    Atom atoms[std::size (names)] {};
    XInternAtoms (display, const_cast<char**> (names), (int) std::size (names), False, atoms);
}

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

    if (display != nullptr)
        makeTheDesktopsAtoms (display);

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

// Takes a step until the condition holds; false when it still does not after a minute,
// a watchdog for a hang (or a frozen editor), never a measure of speed.
template <typename Condition, typename Step>
inline bool stepUntil (Condition&& condition, Step&& step)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        step();
    }

    return true;
}

// Serves the run loop until the condition holds.
template <typename Condition>
inline bool serveUntil (RecordingRunLoop& runLoop, Condition&& condition)
{
    return stepUntil (condition, [&] { runLoop.serve (10); });
}

// Waits until the condition holds, for what the host cannot serve (another client's
// requests reaching the server).
template <typename Condition>
inline bool waitUntil (Condition&& condition)
{
    return stepUntil (condition, [] { std::this_thread::sleep_for (std::chrono::milliseconds (10)); });
}

// Names the cases run once with each kind of run loop.
inline std::string runLoopName (const ::testing::TestParamInfo<RunLoopKind>& kind)
{
    return kind.param == RunLoopKind::removesEveryEntry ? "RemovesEveryEntry" : "RemovesOneEntryPerCall";
}

} // namespace vesperon::sdkhost
