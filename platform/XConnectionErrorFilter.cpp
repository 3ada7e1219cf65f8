#include "XConnectionErrorFilter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <mutex>

namespace vesperon::platform
{

namespace
{
    // Xlib's hook that turns an error from its wire form, per connection and error code
    // (XESetWireToError): it runs before the process's handler, and an error for which
    // it answers False goes no further. Codes run from 1 to 255; Xlib leaves the slot
    // of code 0 unset, so nothing in it is ever called.
    using WireToError = Bool (*) (Display*, XErrorEvent*, xError*);
    using CloseHook = int (*) (Display*, XExtCodes*);
    constexpr int firstCode = 1, lastCode = 255;

    Bool dropError (Display*, XErrorEvent*, xError*);
    int forgetConnection (Display*, XExtCodes*);

    struct FilteredConnection
    {
        std::atomic<Display*> display { nullptr };
        std::array<std::atomic<WireToError>, lastCode + 1> replaced {};

        // A private extension of the connection's, whose close hook tells us it is gone.
        int extension = 0;
    };

    class Filter
    {
    public:
        // Xlib is reached through a handle of our own: the framework loads it at run time
        // too, and lets go of its handle when its window system goes.
        Filter()
        {
            library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

            if (library == nullptr)
                return;

            lockDisplay = reinterpret_cast<void (*) (Display*)> (::dlsym (library, "XLockDisplay"));
            unlockDisplay = reinterpret_cast<void (*) (Display*)> (::dlsym (library, "XUnlockDisplay"));
            addExtension = reinterpret_cast<XExtCodes* (*) (Display*)> (::dlsym (library, "XAddExtension"));
            setWireToError = reinterpret_cast<WireToError (*) (Display*, int, WireToError)> (::dlsym (library, "XESetWireToError"));
            setCloseDisplay = reinterpret_cast<CloseHook (*) (Display*, int, CloseHook)> (::dlsym (library, "XESetCloseDisplay"));
        }

        // Unloaded while a connection is still open (the host let go of the module before
        // the framework closed its display): nothing of it may point here any more.
        ~Filter()
        {
            const std::lock_guard<std::mutex> lock (mutex);

            for (auto& connection : connections)
            {
                auto* const display = connection.display.load();

                if (display == nullptr)
                    continue;

                lockDisplay (display);
                setCloseDisplay (display, connection.extension, nullptr);

                for (int code = firstCode; code <= lastCode; ++code)
                    setWireToError (display, code, connection.replaced[(size_t) code].load());

                connection.display = nullptr;
                unlockDisplay (display);
            }

            if (library != nullptr)
                ::dlclose (library);
        }

        Filter (const Filter&) = delete;
        Filter& operator= (const Filter&) = delete;

        bool add (Display* display)
        {
            if (display == nullptr || lockDisplay == nullptr || unlockDisplay == nullptr || addExtension == nullptr
                || setWireToError == nullptr || setCloseDisplay == nullptr)
                return false;

            if (find (display) != nullptr)
                return true;

            const std::lock_guard<std::mutex> lock (mutex);

            if (find (display) != nullptr)
                return true;

            auto* const free = find (nullptr);

            if (free == nullptr)
                return false;

            // Errors are turned from their wire form with the connection locked: none
            // arrives on it half-way through.
            lockDisplay (display);
            auto* const codes = addExtension (display);

            if (codes != nullptr)
            {
                free->display = display;
                free->extension = codes->extension;

                for (int code = firstCode; code <= lastCode; ++code)
                    free->replaced[(size_t) code] = setWireToError (display, code, dropError);

                setCloseDisplay (display, codes->extension, forgetConnection);
            }

            unlockDisplay (display);
            return codes != nullptr;
        }

        FilteredConnection* find (const Display* display)
        {
            for (auto& connection : connections)
                if (connection.display.load() == display)
                    return &connection;

            return nullptr;
        }

    private:
        void* library = nullptr;
        void (*lockDisplay) (Display*) = nullptr;
        void (*unlockDisplay) (Display*) = nullptr;
        XExtCodes* (*addExtension) (Display*) = nullptr;
        WireToError (*setWireToError) (Display*, int, WireToError) = nullptr;
        CloseHook (*setCloseDisplay) (Display*, int, CloseHook) = nullptr;

        // Taken only to add a connection or put hooks back, never inside a hook, which
        // runs with a connection locked.
        std::mutex mutex;
        std::array<FilteredConnection, 4> connections;
    };

    Filter& filter()
    {
        static Filter instance;
        return instance;
    }

    Bool dropError (Display* display, XErrorEvent* error, xError* wire)
    {
        if (auto* const connection = filter().find (display))
        {
            const auto code = (int) error->error_code;

            if (code >= firstCode && code <= lastCode)
                if (const auto replaced = connection->replaced[(size_t) code].load(); replaced != nullptr)
                    replaced (display, error, wire);
        }

        return False;
    }

    // Called as the connection closes; the next one may be given the same address.
    int forgetConnection (Display* display, XExtCodes*)
    {
        if (auto* const connection = filter().find (display))
            connection->display = nullptr;

        return 0;
    }
} // namespace

bool dropXErrorsOn (_XDisplay* connection)
{
    return filter().add (connection);
}

} // namespace vesperon::platform
