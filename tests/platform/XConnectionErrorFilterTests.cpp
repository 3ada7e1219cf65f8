// The X error filter on real connections to an X server (the program runs on a display
// of its own): what the process's error handler is handed, what a failed query returns,
// what becomes of the hooks a connection had, and of the connection when the code that
// filters it is unloaded first.
#include "XConnectionErrorFilter.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>

// After the test framework: Xlib's macros (None, Bool, Status) are names there too.
#include <X11/Xlibint.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

using vesperon::platform::dropXErrorsOn;

namespace
{
    using Connection = std::unique_ptr<Display, int (*) (Display*)>;

    // Xvfb resets when its last client leaves, and refuses connections meanwhile: one
    // connection stays open for the whole program.
    Connection connect()
    {
        static const Connection keepsTheServer { XOpenDisplay (nullptr), XCloseDisplay };
        return { XOpenDisplay (nullptr), XCloseDisplay };
    }

    // The process's handler while a test runs: counts the errors it is handed, by
    // connection, and the code of the last one.
    class ProcessHandler
    {
    public:
        ProcessHandler()  { previous = XSetErrorHandler (handle); }
        ~ProcessHandler() { XSetErrorHandler (previous); }

        static int errorsOn (Display* display)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return counts[display];
        }

        static int lastCode()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return last;
        }

    private:
        static int handle (Display* display, XErrorEvent* error)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++counts[display];
            last = error->error_code;
            return 0;
        }

        XErrorHandler previous = nullptr;
        static inline std::mutex mutex;
        static inline std::map<Display*, int> counts;
        static inline int last = 0;
    };

    // A hook of the connection's own for one code, there before the filter, as a library
    // that converts an extension's errors sets one. It lets each error on.
    struct EarlierHook
    {
        static inline int calls = 0;

        static Bool count (Display*, XErrorEvent*, xError*)
        {
            ++calls;
            return True;
        }
    };

    Window aWindowGone (Display* display)
    {
        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow (display, window);
        XSync (display, False);
        return window;
    }

    // A request that fails, and whether it returned what a failed one returns (a request
    // whose error comes later returns nothing to look at).
    struct FailingRequest
    {
        const char* what;
        std::function<bool (Display*)> make;
    };

    const FailingRequest failingRequests[] {
        { "a query of a window gone, answered with an error",
          [] (Display* d)
          {
              XWindowAttributes attributes {};
              return XGetWindowAttributes (d, aWindowGone (d), &attributes) == 0;
          } },
        { "a window of no size (BadValue, later)",
          [] (Display* d)
          {
              XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 0, 0, 0, 0, 0);
              return true;
          } },
        { "a window gone mapped (BadWindow, later)",
          [] (Display* d)
          {
              XMapWindow (d, aWindowGone (d));
              return true;
          } },
        { "a shared-memory segment never attached detached (an extension's code, 128 and up)",
          [] (Display* d)
          {
              XShmSegmentInfo segment {};
              segment.shmseg = XAllocID (d);
              XShmDetach (d, &segment);
              return true;
          } },
    };

    // A connection with the earlier hook for BadWindow, before any filter.
    Connection connectWithAnEarlierHook()
    {
        auto connection = connect();

        if (connection != nullptr)
            XESetWireToError (connection.get(), BadWindow, EarlierHook::count);

        EarlierHook::calls = 0;
        return connection;
    }

    void makeBadWindow (Display* display)
    {
        XMapWindow (display, aWindowGone (display));
        XSync (display, False);
    }
} // namespace

TEST (XConnectionErrorFilter, EveryErrorOnAFilteredConnectionIsDroppedAndOtherConnectionsStillReachTheProcessHandler)
{
    const ProcessHandler handler;
    const auto filtered = connect(), other = connect();
    ASSERT_NE (filtered, nullptr) << "no X display";
    ASSERT_NE (other, nullptr);
    ASSERT_TRUE (XShmQueryExtension (filtered.get()));
    ASSERT_TRUE (dropXErrorsOn (filtered.get()));

    for (const auto& request : failingRequests)
    {
        SCOPED_TRACE (request.what);
        const auto onFilteredBefore = ProcessHandler::errorsOn (filtered.get());
        const auto onOtherBefore = ProcessHandler::errorsOn (other.get());

        EXPECT_TRUE (request.make (filtered.get())) << "the failed query returned success";
        XSync (filtered.get(), False);
        EXPECT_EQ (ProcessHandler::errorsOn (filtered.get()), onFilteredBefore);

        EXPECT_TRUE (request.make (other.get()));
        XSync (other.get(), False);
        EXPECT_EQ (ProcessHandler::errorsOn (other.get()), onOtherBefore + 1);
    }

    EXPECT_GE (ProcessHandler::lastCode(), 128) << "the extension's error was not one of its own codes";
}

// The filter keeps what a library had put on the connection, and a second call on the
// same connection does not take the filter's own hook for one it replaced.
TEST (XConnectionErrorFilter, AHookTheConnectionHadIsCalledOncePerErrorAndTheErrorStillDropped)
{
    const ProcessHandler handler;
    const auto connection = connectWithAnEarlierHook();
    ASSERT_NE (connection, nullptr) << "no X display";

    ASSERT_TRUE (dropXErrorsOn (connection.get()));
    ASSERT_TRUE (dropXErrorsOn (connection.get()));
    makeBadWindow (connection.get());
    makeBadWindow (connection.get());

    EXPECT_EQ (EarlierHook::calls, 2);
    EXPECT_EQ (ProcessHandler::errorsOn (connection.get()), 0) << "an error the earlier hook let on was not dropped";
}

// The filter knows a connection until it closes: more connections in turn than it can
// hold at once are each filtered, wherever the next is given the address of the last.
TEST (XConnectionErrorFilter, ConnectionsClosedAndOpenedInTurnAreEachFiltered)
{
    const ProcessHandler handler;

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE ("connection " + std::to_string (round));
        const auto connection = connect();
        ASSERT_NE (connection, nullptr) << "no X display";
        ASSERT_TRUE (dropXErrorsOn (connection.get()));
        const auto before = ProcessHandler::errorsOn (connection.get());
        makeBadWindow (connection.get());
        EXPECT_EQ (ProcessHandler::errorsOn (connection.get()), before);

        const auto unfiltered = connect();
        ASSERT_NE (unfiltered, nullptr);
        const auto unfilteredBefore = ProcessHandler::errorsOn (unfiltered.get());
        makeBadWindow (unfiltered.get());
        EXPECT_EQ (ProcessHandler::errorsOn (unfiltered.get()), unfilteredBefore + 1);
    }
}

// A module holding the filter (as the plug-in's bundle does) unloaded while the
// connection it filters stays open: no hook of the connection's may point into it, and
// the connection's errors reach the earlier hook and the process's handler again.
TEST (XConnectionErrorFilter, UnloadedWhileTheConnectionStaysOpenItPutsBackTheHooksItReplaced)
{
    const ProcessHandler handler;
    const auto connection = connectWithAnEarlierHook();
    ASSERT_NE (connection, nullptr) << "no X display";

    auto* module = ::dlopen (VESPERON_X_ERROR_FILTER_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();
    using DropXErrorsOn = bool (*) (Display*);
    const auto moduleDropXErrorsOn = reinterpret_cast<DropXErrorsOn> (::dlsym (module, "vesperonTestModuleDropXErrorsOn"));
    ASSERT_NE (moduleDropXErrorsOn, nullptr);
    ASSERT_TRUE (moduleDropXErrorsOn (connection.get()));

    makeBadWindow (connection.get());
    EXPECT_EQ (EarlierHook::calls, 1);
    EXPECT_EQ (ProcessHandler::errorsOn (connection.get()), 0);

    ::dlclose (module);
    ASSERT_EQ (::dlopen (VESPERON_X_ERROR_FILTER_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module stayed loaded";

    makeBadWindow (connection.get());
    EXPECT_EQ (EarlierHook::calls, 2);
    EXPECT_EQ (ProcessHandler::errorsOn (connection.get()), 1);

    XWindowAttributes attributes {};
    EXPECT_EQ (XGetWindowAttributes (connection.get(), aWindowGone (connection.get()), &attributes), 0);
    EXPECT_EQ (ProcessHandler::errorsOn (connection.get()), 2);
}
