// X errors and the host's error handler, in a plain VST 3 host (SdkHost.h) whose X
// error handler fails the case on any error, as a GTK 2 host ends the process on one.
// The plug-in shares the host's process and so its error handler, while the host
// destroys its windows whenever and in whatever order it likes: an error that the
// plug-in's own X requests cause on its own connection must never reach the host's
// handler, an error on the host's connection during a call into the plug-in must still
// reach it, and the host's handler must be the one in place whenever a call into the
// plug-in returns (checked after every call, the run loop's included).
//
// Three instances whose editors are opened and closed in a random order (the seed is
// printed, VESPERON_SDK_XERROR_SEED replays one) while the focus moves between the
// editors and the host's windows and XEmbed messages go to the editors as a GTK socket
// sends them, with host windows destroyed right after; a table of closes in which a
// request of the plug-in's names a window the host has destroyed on purpose; the
// plug-in's own message thread reading a window gone before any editor, on each
// connection it opens; and the host swapping its handlers, inside the plug-in's calls,
// between them and on threads of its own, which must lose, double or gain no error.
#include "HangWatchdog.h"
#include "SdkProcessing.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// After the test framework: Xlib defines macros (None, Bool) that it also uses as names.
#include "SdkTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <ostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vesperon::sdkhost
{
namespace
{

// The XEmbed messages a GTK socket sends to the window embedded in it.
enum XEmbedMessage : long
{
    embeddedNotify = 0,
    windowActivate = 1,
    windowDeactivate = 2,
    focusIn = 4,
    focusOut = 5
};

constexpr long focusCurrent = 0;

// Sent as GtkSocket sends it: to the embedded window itself, with no event mask.
void sendXEmbed (Display* display, Window to, long message, long detail = 0, long data1 = 0, long data2 = 0)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = XInternAtom (display, "_XEMBED", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    event.xclient.data.l[4] = data2;
    XSendEvent (display, to, False, NoEventMask, &event);
    XFlush (display);
}

// The window the plug-in has put into the host's and mapped (0 when there is none).
Window pluginWindowIn (Display* display, const HostWindow& window)
{
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (! window.gone() && XQueryTree (display, window.id(), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                found = children[i];
        }

        XFree (children);
    }

    return found;
}

// A window id that no longer names a window, for an error on the host's own connection.
Window idOfAGoneWindow (Display* display)
{
    HostWindow window (display, 10, 10);
    return window.id();
}

// Handlers a host puts in place of its own for a while: one it sets inside a call of the
// plug-in's and takes out on a later turn by putting back what it saved (as an error
// trap of GTK's does), and one of a part of the host's with a connection of its own,
// which takes that connection's errors and hands every other one to the handler it
// replaced, as Xlib's handlers chain. Each counts the errors it is handed.
struct SwappedHandlers
{
    static inline Display* chainingsOwnConnection = nullptr;
    static inline XErrorHandler chainedTo = nullptr;
    static inline int temporarySeen = 0, chainingSeen = 0;

    static int temporary (Display*, XErrorEvent*)
    {
        ++temporarySeen;
        return 0;
    }

    static int chaining (Display* display, XErrorEvent* error)
    {
        ++chainingSeen;

        if (display == chainingsOwnConnection || chainedTo == nullptr)
            return 0;

        return chainedTo (display, error);
    }
};

// How many times the host's handlers were handed one error: its strict one, and the two
// above.
struct Handed
{
    int strict = 0, temporary = 0, chaining = 0;

    bool operator== (const Handed& other) const
    {
        return strict == other.strict && temporary == other.temporary && chaining == other.chaining;
    }
};

std::ostream& operator<< (std::ostream& out, const Handed& h)
{
    return out << "{ strict " << h.strict << ", temporary " << h.temporary << ", chaining " << h.chaining << " }";
}

// Handlers of the host's that hand every error on to the one they replaced, as Xlib's
// handlers chain: one set before the plug-in has a connection, one inside the plug-in's
// setDirty() and one between the run loop's calls. Each counts what it is handed.
template <int which>
struct ChainedHandler
{
    static inline XErrorHandler replaced = nullptr;
    static inline int seen = 0;

    static int handle (Display* display, XErrorEvent* error)
    {
        ++seen;
        return replaced != nullptr ? replaced (display, error) : 0;
    }

    static void set() { replaced = XSetErrorHandler (handle); }
};

using SetBeforeThePlugin = ChainedHandler<1>;
using SetInsideACall = ChainedHandler<2>;
using SetBetweenCalls = ChainedHandler<3>;

// How many times each handler of the chain was handed one error, the strict one last.
struct ThroughTheChain
{
    int before = 0, inside = 0, between = 0, strict = 0;

    bool operator== (const ThroughTheChain& other) const
    {
        return before == other.before && inside == other.inside && between == other.between && strict == other.strict;
    }
};

std::ostream& operator<< (std::ostream& out, const ThroughTheChain& t)
{
    return out << "{ set before the plug-in " << t.before << ", inside a call " << t.inside
               << ", between calls " << t.between << ", strict " << t.strict << " }";
}

// A part of the host's on a thread of its own, with a connection of its own, that traps
// its errors as GL and toolkit code does, over and over: it saves the handler in place,
// sets one that takes its own connection's errors and hands every other one to the
// handler it replaced, makes a request that fails and puts back the one it saved. What
// would loop for ever (its handler found in place of the one it replaced) is counted.
struct HostThreadsTrap
{
    static inline Display* ownConnection = nullptr;
    static inline std::atomic<XErrorHandler> replaced { nullptr };
    static inline std::atomic<int> made { 0 }, seen { 0 }, foundItselfInPlace { 0 };

    static int handle (Display* display, XErrorEvent* error)
    {
        if (display == ownConnection)
        {
            ++seen;
            return 0;
        }

        const auto to = replaced.load();
        return to != nullptr ? to (display, error) : 0;
    }

    static void trapOnce (Window gone)
    {
        const auto saved = XSetErrorHandler (handle);

        if (saved == handle)
            ++foundItselfInPlace;
        else
            replaced = saved;

        XWindowAttributes attributes {};
        XGetWindowAttributes (ownConnection, gone, &attributes);
        XSync (ownConnection, False);
        ++made;
        XSetErrorHandler (saved);
    }
};

// A desktop's settings manager (XSETTINGS) on the host's connection: a window that owns
// the selection toolkits read their settings from, its settings on a property of it.
class SettingsManager
{
public:
    explicit SettingsManager (Display* displayToUse) : display (displayToUse), window (makeWindowOwningTheSelection()) {}

    ~SettingsManager()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    SettingsManager (const SettingsManager&) = delete;
    SettingsManager& operator= (const SettingsManager&) = delete;

    // Changes its settings and hands over to a new window, the old one destroyed at
    // once, all while the server serves the host alone: whoever reads the old window's
    // new settings finds it gone.
    void changeSettingsAndHandOver()
    {
        XGrabServer (display);
        writeSettings (window);
        const auto next = makeWindowOwningTheSelection();
        XDestroyWindow (display, window);
        window = next;
        XUngrabServer (display);
        XSync (display, False);
    }

    // Whether another client (the plug-in's connection) watches the settings.
    bool watched() const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && (attributes.all_event_masks & PropertyChangeMask) != 0;
    }

private:
    Window makeWindowOwningTheSelection()
    {
        const auto made = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        writeSettings (made);
        XSetSelectionOwner (display, XInternAtom (display, "_XSETTINGS_S0", False), made, CurrentTime);
        XSync (display, False);
        return made;
    }

    // No settings: the byte order, padding, a serial that moves, the count.
    void writeSettings (Window to)
    {
        unsigned char settings[12] {};
        settings[0] = LSBFirst;
        settings[4] = (unsigned char) ++serial;
        const auto type = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
        XChangeProperty (display, to, type, type, 8, PropModeReplace, settings, (int) sizeof (settings));
    }

    Display* const display;
    int serial = 0;
    Window window;
};

std::uint32_t seedToUse()
{
    if (const char* text = std::getenv ("VESPERON_SDK_XERROR_SEED"))
        return (std::uint32_t) std::strtoul (text, nullptr, 10);

    return std::random_device{}();
}

enum class Close
{
    removedFirst,                // removed(), the frame taken away, the window destroyed
    frameClearedFirst,           // the frame taken away, removed(), the window destroyed
    windowDestroyedFirst,        // the window destroyed, then removed() and the frame taken away
    windowDestroyedNoRemoved     // the window destroyed, the frame taken away, no removed()
};

const char* describe (Close order)
{
    switch (order)
    {
        case Close::removedFirst:             return "removed(), frame cleared, window destroyed";
        case Close::frameClearedFirst:        return "frame cleared, removed(), window destroyed";
        case Close::windowDestroyedFirst:     return "window destroyed, removed(), frame cleared";
        case Close::windowDestroyedNoRemoved: return "window destroyed, frame cleared, no removed()";
    }

    return "";
}

} // namespace

class SdkHostXErrors : public ::testing::TestWithParam<RunLoopKind>
{
protected:
    // An editor open in a host window: the window, the frame, the view, and the window
    // the plug-in put into the host's (0 before it shows and once the host's window is gone).
    struct Editor
    {
        std::unique_ptr<HostWindow> window;
        std::unique_ptr<Frame> frame;
        IPtr<Steinberg::IPlugView> view;
        Window pluginWindow = 0;
    };

    void SetUp() override
    {
        ASSERT_TRUE (home.made());
        ASSERT_NE (display, nullptr) << "no X display";
        ASSERT_EQ (module.error(), "");
        ASSERT_TRUE (HostXErrorHandler::isInPlace());
        runLoop.afterEachCall = [this] (const char* what) { expectHostHandlerBack (what); };
    }

    void TearDown() override
    {
        module.unload();
        expectHostHandlerBack ("the module's unload");
        EXPECT_TRUE (runLoop.holdsNothing()) << "after the module's unload the run loop still holds " << runLoop.describeWhatIsHeld();
    }

    void expectHostHandlerBack (const std::string& afterWhat)
    {
        // Finding the handler in place means setting it twice, which would undo what a
        // thread of the host's put back in between.
        if (hostThreadsSwapHandlers)
            return;

        if (hostsChosenHandler == nullptr)
            EXPECT_TRUE (HostXErrorHandler::isInPlace()) << "after " << afterWhat << " the host's X error handler is not the one in place";
        else
            EXPECT_EQ (HostXErrorHandler::inPlace(), hostsChosenHandler) << "after " << afterWhat << " the handler the host put in place is not the one in place";
    }

    // Makes the instance's view and embeds it in a new host window of its size at a
    // place on the screen; when waitUntilShown, serves the run loop until the plug-in's
    // window shows in the host's and sends it what a GTK socket sends as a plug arrives.
    std::unique_ptr<Editor> open (PluginInstance& instance, int left, int top, bool waitUntilShown)
    {
        using namespace Steinberg;
        auto editor = std::make_unique<Editor>();
        editor->view = owned (instance.controller()->createView (Vst::ViewType::kEditor));
        expectHostHandlerBack ("createView()");

        if (editor->view == nullptr)
        {
            ADD_FAILURE() << "the controller made no editor view";
            return nullptr;
        }

        ViewRect size;
        EXPECT_EQ (editor->view->getSize (&size), kResultTrue);
        expectHostHandlerBack ("getSize()");
        editor->window = std::make_unique<HostWindow> (display, size.getWidth(), size.getHeight(), left, top);
        editor->frame = std::make_unique<Frame> (runLoop, *editor->window);
        editor->frame->onResizeView = [this] { makeAnErrorOfTheHostsOwn(); };

        EXPECT_EQ (editor->view->setFrame (editor->frame.get()), kResultTrue);
        expectHostHandlerBack ("setFrame()");
        EXPECT_EQ (editor->view->attached (reinterpret_cast<void*> (editor->window->id()), kPlatformTypeX11EmbedWindowID), kResultTrue);
        expectHostHandlerBack ("attached()");
        editor->frame->onResizeView = nullptr;

        if (waitUntilShown)
        {
            auto& window = *editor->window;

            if (! serveUntil (runLoop, [&] { return pluginWindowIn (display, window) != 0; }))
            {
                ADD_FAILURE() << "the editor never showed in the host's window";
                return editor;
            }

            editor->pluginWindow = pluginWindowIn (display, window);
            sendXEmbed (display, editor->pluginWindow, embeddedNotify, 0, (long) window.id(), 0);
            sendXEmbed (display, editor->pluginWindow, windowActivate);
        }

        return editor;
    }

    void close (Editor& editor, Close order, int turnsAfterTheWindowGoes)
    {
        using namespace Steinberg;
        auto& view = *editor.view;

        const auto destroyWindow = [&]
        {
            editor.window->destroy();
            editor.pluginWindow = 0;

            for (int turn = 0; turn < turnsAfterTheWindowGoes; ++turn)
                runLoop.serve (0);
        };

        switch (order)
        {
            case Close::removedFirst:
                EXPECT_EQ (view.removed(), kResultOk);
                expectHostHandlerBack ("removed()");
                EXPECT_EQ (view.setFrame (nullptr), kResultTrue);
                expectHostHandlerBack ("setFrame (nullptr)");
                destroyWindow();
                break;

            case Close::frameClearedFirst:
                EXPECT_EQ (view.setFrame (nullptr), kResultTrue);
                expectHostHandlerBack ("setFrame (nullptr)");
                EXPECT_EQ (view.removed(), kResultOk);
                expectHostHandlerBack ("removed()");
                destroyWindow();
                break;

            case Close::windowDestroyedFirst:
                destroyWindow();
                EXPECT_EQ (view.removed(), kResultOk);
                expectHostHandlerBack ("removed()");
                EXPECT_EQ (view.setFrame (nullptr), kResultTrue);
                expectHostHandlerBack ("setFrame (nullptr)");
                break;

            case Close::windowDestroyedNoRemoved:
                destroyWindow();
                EXPECT_EQ (view.setFrame (nullptr), kResultTrue);
                expectHostHandlerBack ("setFrame (nullptr)");
                break;
        }

        editor.view = nullptr;
        expectHostHandlerBack ("the view's release");
    }

    // Host code inside a call of the plug-in's (the frame's resizeView() inside
    // attached()) makes an error on the host's own connection: it reaches the host's
    // handler, whatever the plug-in does meanwhile.
    void makeAnErrorOfTheHostsOwn()
    {
        EXPECT_EQ (anErrorOfTheHostsOwn().strict, 1)
            << "an error on the host's own connection, during a call into the plug-in, did not reach the host's handler";
    }

    // An error of a request of the host's on its own connection, and how many times
    // each of the host's handlers was handed it.
    Handed anErrorOfTheHostsOwn()
    {
        const Handed before { HostXErrorHandler::expectedErrorsSeen(), SwappedHandlers::temporarySeen, SwappedHandlers::chainingSeen };
        XWindowAttributes attributes {};
        HostXErrorHandler::expectOnHostConnection (goneWindow);
        EXPECT_EQ (XGetWindowAttributes (display, goneWindow, &attributes), 0);
        XSync (display, False);
        HostXErrorHandler::expectOnHostConnection (0);
        return { HostXErrorHandler::expectedErrorsSeen() - before.strict, SwappedHandlers::temporarySeen - before.temporary,
                 SwappedHandlers::chainingSeen - before.chaining };
    }

    // A take captured from the track is a change of the project's: the plug-in's next
    // tick calls setDirty(), inside the run loop's call.
    void captureATake (Processing& processing, const ComponentHandler& componentHandler)
    {
        const std::vector<float> silence (512, 0.0f);
        const auto callsBefore = componentHandler.dirtyCalls;
        EXPECT_TRUE (playPhraseThenStop (processing));
        EXPECT_TRUE (serveUntil (runLoop, [&] { return componentHandler.dirtyCalls > callsBefore || ! processing.process (silence, false); }));
        EXPECT_GT (componentHandler.dirtyCalls, callsBefore) << "the plug-in never called setDirty()";
    }

    // The handler the host has put in place of its strict one, when it has (checked
    // after every call into the plug-in instead).
    XErrorHandler hostsChosenHandler = nullptr;

    // While threads of the host's swap handlers, nothing is checked after each call.
    bool hostThreadsSwapHandlers = false;

    const ScratchHome home;
    const DisplayConnection connection = connectToDisplay();
    Display* const display = connection.get();

    const Window goneWindow = display != nullptr ? idOfAGoneWindow (display) : 0;
    RecordingRunLoop runLoop { GetParam() };
    HostApplication host;
    PluginModule module { VESPERON_PLUGIN_BINARY };
};

// Three instances, their editors opened and closed in a random order in each of the
// four ways of closing (the window destroyed before removed() among them, or no
// removed() at all), some closed while they still open; between them the focus moves
// to an editor, to the host window holding one (where a GTK host keeps it) or to
// another host window, with the XEmbed focus and activation messages a GTK socket
// sends, and right after the host destroys some of its windows, the focused one or an
// editor's among them, before the plug-in has read those messages.
TEST_P (SdkHostXErrors, EditorsOpenedAndClosedInARandomOrderAmidFocusMovesAndDestroyedWindows)
{
    using namespace Steinberg;

    const auto seed = seedToUse();
    std::cout << "seed " << seed << " (VESPERON_SDK_XERROR_SEED=" << seed << " replays it)" << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 random (seed);
    const auto chance = [&] (int percent) { return std::uniform_int_distribution<int> (0, 99) (random) < percent; };
    const auto below = [&] (size_t n) { return std::uniform_int_distribution<size_t> (0, n - 1) (random); };

    std::unique_ptr<PluginInstance> instances[3];
    std::unique_ptr<Editor> editors[3];

    for (auto& instance : instances)
    {
        instance = std::make_unique<PluginInstance> (*module.factory(), host);
        ASSERT_EQ (instance->error(), "");
    }

    std::vector<std::unique_ptr<HostWindow>> otherWindows;
    Window focusedPlugin = 0;

    const auto closeEditor = [&] (size_t i)
    {
        const auto order = (Close) below (4);
        SCOPED_TRACE (std::string ("closing editor ") + std::to_string (i) + ": " + describe (order));

        if (editors[i]->pluginWindow == focusedPlugin)
            focusedPlugin = 0;

        close (*editors[i], order, (int) below (3));
        editors[i] = nullptr;
    };

    constexpr int steps = 120;

    for (int step = 0; step < steps; ++step)
    {
        SCOPED_TRACE ("step " + std::to_string (step));
        const int what = (int) below (100);

        if (what < 35)
        {
            const auto i = below (3);

            if (editors[i] == nullptr)
            {
                const bool closedWhileOpening = chance (20);
                editors[i] = open (*instances[i], (int) below (480), (int) below (160), ! closedWhileOpening);
                ASSERT_NE (editors[i], nullptr);

                if (closedWhileOpening)
                    closeEditor (i);
            }
            else
            {
                closeEditor (i);
            }
        }
        else if (what < 75)
        {
            // The focus moves, and the XEmbed messages follow it.
            std::vector<Window> targets;

            for (const auto& editor : editors)
            {
                if (editor != nullptr && ! editor->window->gone())
                {
                    targets.push_back (editor->window->id());

                    if (editor->pluginWindow != 0)
                        targets.push_back (editor->pluginWindow);
                }
            }

            for (const auto& window : otherWindows)
                targets.push_back (window->id());

            if (targets.empty())
                continue;

            const auto target = targets[below (targets.size())];
            Window pluginToFocus = 0;

            for (const auto& editor : editors)
                if (editor != nullptr && editor->pluginWindow != 0 && (editor->pluginWindow == target || editor->window->id() == target))
                    pluginToFocus = editor->pluginWindow;

            if (focusedPlugin != 0 && focusedPlugin != pluginToFocus)
            {
                sendXEmbed (display, focusedPlugin, focusOut);
                sendXEmbed (display, focusedPlugin, windowDeactivate);
            }

            XSetInputFocus (display, target, RevertToParent, CurrentTime);

            if (pluginToFocus != 0)
            {
                sendXEmbed (display, pluginToFocus, windowActivate);
                sendXEmbed (display, pluginToFocus, focusIn, focusCurrent);
            }

            focusedPlugin = pluginToFocus;
            XFlush (display);

            // Right after, before the plug-in has read any of it, host windows go.
            if (! otherWindows.empty() && chance (50))
            {
                const auto j = below (otherWindows.size());
                otherWindows.erase (otherWindows.begin() + (std::ptrdiff_t) j);
            }

            if (chance (25))
            {
                const auto i = below (3);

                if (editors[i] != nullptr && ! editors[i]->window->gone())
                {
                    if (editors[i]->pluginWindow == focusedPlugin)
                        focusedPlugin = 0;

                    editors[i]->window->destroy();
                    editors[i]->pluginWindow = 0;
                }
            }

            for (int turn = (int) below (4); turn > 0; --turn)
                runLoop.serve (0);
        }
        else if (what < 85)
        {
            if (otherWindows.size() < 3)
                otherWindows.push_back (std::make_unique<HostWindow> (display, 200, 150, (int) below (1200), (int) below (650)));
            else
                otherWindows.erase (otherWindows.begin() + (std::ptrdiff_t) below (otherWindows.size()));
        }
        else
        {
            for (int turn = 1 + (int) below (4); turn > 0; --turn)
                runLoop.serve (5);
        }
    }

    for (const auto i : { 2u, 0u, 1u })
        if (editors[i] != nullptr)
            closeEditor (i);

    EXPECT_TRUE (runLoop.holdsNothing()) << "after every editor closed the run loop still holds " << runLoop.describeWhatIsHeld();
    otherWindows.clear();

    for (auto& instance : instances)
        instance = nullptr;

    expectHostHandlerBack ("the instances' release");
}

// A request of the plug-in's that names a window the host has destroyed on purpose
// (the view's window goes with the host's window it is in), in each call by which the
// plug-in learns of it: the host destroys the view's window before removed(), before
// it sizes the view, or releases the view without removed(); destroys the window that
// holds the focus, and the view's, right after an XEmbed focus-out; or attaches the
// view to a window it has just destroyed.
TEST_P (SdkHostXErrors, PluginRequestsNamingWindowsTheHostDestroyedReachNoHostHandler)
{
    using namespace Steinberg;

    struct Case
    {
        const char* what;
        std::function<void (Editor&)> run;
    };

    const Case cases[] {
        { "window destroyed, then removed() and the frame cleared",
          [&] (Editor& e) { close (e, Close::windowDestroyedFirst, 0); } },
        { "window destroyed and served, then removed() and the frame cleared",
          [&] (Editor& e) { close (e, Close::windowDestroyedFirst, 5); } },
        { "window destroyed, the frame cleared and the view released without removed()",
          [&] (Editor& e) { close (e, Close::windowDestroyedNoRemoved, 0); } },
        { "window destroyed, then the view sized, then closed",
          [&] (Editor& e)
          {
              e.window->destroy();
              e.pluginWindow = 0;
              ViewRect size (0, 0, 800, 560);
              EXPECT_EQ (e.view->checkSizeConstraint (&size), kResultTrue);
              expectHostHandlerBack ("checkSizeConstraint()");
              EXPECT_EQ (e.view->onSize (&size), kResultTrue);
              expectHostHandlerBack ("onSize()");
              runLoop.serve (5);
              close (e, Close::removedFirst, 0);
          } },
        { "an XEmbed focus-out, then the focused host window and the view's destroyed right after",
          [&] (Editor& e)
          {
              HostWindow other (display, 200, 150, 900, 500);
              XSetInputFocus (display, e.pluginWindow, RevertToParent, CurrentTime);
              sendXEmbed (display, e.pluginWindow, windowActivate);
              sendXEmbed (display, e.pluginWindow, focusIn, focusCurrent);
              runLoop.serve (5);
              XSetInputFocus (display, other.id(), RevertToParent, CurrentTime);
              sendXEmbed (display, e.pluginWindow, focusOut);
              sendXEmbed (display, e.pluginWindow, windowDeactivate);
              other.destroy();
              close (e, Close::windowDestroyedFirst, 5);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginInstance instance (*module.factory(), host);
        ASSERT_EQ (instance.error(), "");
        const auto hostErrorsBefore = HostXErrorHandler::expectedErrorsSeen();
        auto editor = open (instance, 0, 0, true);
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (editor->pluginWindow, 0u);
        EXPECT_GT (HostXErrorHandler::expectedErrorsSeen(), hostErrorsBefore)
            << "the host's resizeView() never ran inside attached(), or its error was lost";
        c.run (*editor);
        EXPECT_TRUE (runLoop.holdsNothing()) << "after the close the run loop still holds " << runLoop.describeWhatIsHeld();
    }

    {
        SCOPED_TRACE ("attached to a window destroyed just before");
        PluginInstance instance (*module.factory(), host);
        ASSERT_EQ (instance.error(), "");
        IPtr<IPlugView> view = owned (instance.controller()->createView (Vst::ViewType::kEditor));
        ASSERT_NE (view, nullptr);
        HostWindow window (display, 800, 560);
        Frame frame (runLoop, window);
        const auto parent = window.id();
        window.destroy();
        EXPECT_EQ (view->setFrame (&frame), kResultTrue);
        expectHostHandlerBack ("setFrame()");
        view->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID);
        expectHostHandlerBack ("attached()");

        for (int turn = 0; turn < 5; ++turn)
            runLoop.serve (5);

        EXPECT_EQ (view->removed(), kResultOk);
        expectHostHandlerBack ("removed()");
        EXPECT_EQ (view->setFrame (nullptr), kResultTrue);
        expectHostHandlerBack ("setFrame (nullptr)");
        view = nullptr;
        expectHostHandlerBack ("the view's release");
        EXPECT_TRUE (runLoop.holdsNothing()) << "after the close the run loop still holds " << runLoop.describeWhatIsHeld();
    }

    {
        // Inside a call of the plug-in's the host puts a handler of its own in place, as a
        // host's error trap does inside the call (or another thread of the host's does at
        // any moment), and the plug-in's requests go on naming the window gone.
        SCOPED_TRACE ("the host's window destroyed and a handler of the host's set inside attached()");
        PluginInstance instance (*module.factory(), host);
        ASSERT_EQ (instance.error(), "");
        IPtr<IPlugView> view = owned (instance.controller()->createView (Vst::ViewType::kEditor));
        ASSERT_NE (view, nullptr);
        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultTrue);
        HostWindow window (display, size.getWidth(), size.getHeight());
        Frame frame (runLoop, window);
        XErrorHandler saved = nullptr;

        frame.onResizeView = [&]
        {
            if (saved != nullptr)
                return;

            window.destroy();
            saved = XSetErrorHandler (SwappedHandlers::temporary);
            hostsChosenHandler = SwappedHandlers::temporary;
        };

        const auto seenBefore = SwappedHandlers::temporarySeen;
        EXPECT_EQ (view->setFrame (&frame), kResultTrue);
        view->attached (reinterpret_cast<void*> (window.id()), kPlatformTypeX11EmbedWindowID);
        ASSERT_NE (saved, nullptr) << "the host's resizeView() never ran inside attached()";
        expectHostHandlerBack ("attached()");

        for (int turn = 0; turn < 5; ++turn)
            runLoop.serve (5);

        EXPECT_EQ (SwappedHandlers::temporarySeen, seenBefore) << "errors of the plug-in's reached the handler the host set";
        XSetErrorHandler (saved);
        hostsChosenHandler = nullptr;

        EXPECT_EQ (view->removed(), kResultOk);
        expectHostHandlerBack ("removed()");
        EXPECT_EQ (view->setFrame (nullptr), kResultTrue);
        view = nullptr;
        expectHostHandlerBack ("the view's release");
    }
}

// The host swaps error handlers of its own inside the plug-in's calls. Inside the
// plug-in's setDirty() (made from its tick, inside the run loop's call) the host sets a
// handler and puts back the one it saved on its next turn, or sets one that hands on
// what it does not take, and leaves it. Then, between calls of the run loop and inside
// them, every error of the host's own request reaches the host's handler once (a
// plug-in that put a handler of its own in place around its calls took its own for
// the host's, and handed an error round to itself for ever).
TEST_P (SdkHostXErrors, HandlersTheHostSwapsInsideAPluginCallAreHandedEachOfTheHostsErrorsOnce)
{
    using namespace Steinberg;
    const test::HangWatchdog watchdog ("errors of the host's after it swapped its X error handlers inside a call of the plug-in's");
    const DisplayConnection chainingsConnection { XOpenDisplay (nullptr), XCloseDisplay };
    ASSERT_NE (chainingsConnection, nullptr);
    SwappedHandlers::chainingsOwnConnection = chainingsConnection.get();

    enum class Swap
    {
        setThenPutBackOnTheNextTurn,
        chainingHandlerLeftInPlace
    };

    for (const auto swap : { Swap::setThenPutBackOnTheNextTurn, Swap::chainingHandlerLeftInPlace })
    {
        const bool chains = swap == Swap::chainingHandlerLeftInPlace;
        SCOPED_TRACE (chains ? "a chaining handler set inside setDirty() and left in place"
                             : "a handler set inside setDirty() and the saved one put back on the next turn");
        const Handed toTheStrictOne { 1, 0, 0 }, toTheTemporaryOne { 0, 1, 0 }, throughTheChainingOne { 1, 0, 1 };

        // The handler outlives the instance, whose controller lets go of it as it ends.
        ComponentHandler componentHandler;
        PluginInstance instance (*module.factory(), host);
        ASSERT_EQ (instance.error(), "");
        ASSERT_EQ (instance.controller()->setComponentHandler (&componentHandler), kResultTrue);
        Processing processing (instance, 48000.0, 512);
        ASSERT_EQ (processing.error(), "");
        auto editor = open (instance, 0, 0, true);
        ASSERT_NE (editor, nullptr);

        XErrorHandler saved = nullptr;
        Handed expectedInside;
        std::string insideWhat;

        componentHandler.onSetDirty = [&]
        {
            if (saved == nullptr && chains)
            {
                saved = SwappedHandlers::chainedTo = XSetErrorHandler (SwappedHandlers::chaining);
                hostsChosenHandler = SwappedHandlers::chaining;
                EXPECT_EQ (anErrorOfTheHostsOwn(), throughTheChainingOne) << "inside setDirty(), just after the set";
            }
            else if (saved == nullptr)
            {
                saved = XSetErrorHandler (SwappedHandlers::temporary);
                hostsChosenHandler = SwappedHandlers::temporary;
                EXPECT_EQ (anErrorOfTheHostsOwn(), toTheTemporaryOne) << "inside setDirty(), just after the set";
            }
            else
            {
                EXPECT_EQ (anErrorOfTheHostsOwn(), expectedInside) << "inside setDirty(), " << insideWhat;
            }
        };

        captureATake (processing, componentHandler);
        ASSERT_NE (saved, nullptr);

        if (! chains)
        {
            EXPECT_EQ (anErrorOfTheHostsOwn(), toTheTemporaryOne) << "after the call, before the host's next turn";
            XSetErrorHandler (saved);
            hostsChosenHandler = nullptr;
        }

        // Errors of the host's between calls of the run loop, after its calls, and inside
        // the plug-in's next setDirty().
        int take = 1;
        const auto errorsOverTurns = [&] (const Handed& expected)
        {
            expectedInside = expected;

            for (int round = 0; round < 3; ++round)
            {
                SCOPED_TRACE ("round " + std::to_string (round));
                EXPECT_EQ (anErrorOfTheHostsOwn(), expected) << "between two calls of the run loop";

                for (int turn = 0; turn < 3; ++turn)
                    runLoop.serve (5);

                EXPECT_EQ (anErrorOfTheHostsOwn(), expected) << "after the run loop's calls";
                insideWhat = "take " + std::to_string (++take);
                captureATake (processing, componentHandler);
            }
        };

        errorsOverTurns (chains ? throughTheChainingOne : toTheStrictOne);

        if (chains)
        {
            // The host's part takes its handler out by putting back the one it saved,
            // which was the plug-in's.
            SCOPED_TRACE ("the chaining handler taken out by putting back the one it saved");
            XSetErrorHandler (saved);
            hostsChosenHandler = nullptr;
            errorsOverTurns (toTheStrictOne);
        }

        close (*editor, Close::removedFirst, 3);
        EXPECT_EQ (anErrorOfTheHostsOwn(), toTheStrictOne) << "after the editor closed";

        HostXErrorHandler::install (display);
        hostsChosenHandler = nullptr;
        SwappedHandlers::chainedTo = nullptr;
    }
}

// Three handlers of the host's, each handing every error on to the one it replaced: one
// set before the plug-in has a connection, one inside the plug-in's setDirty() (made from
// its tick, inside the run loop's call) and one between the run loop's calls. Every error
// of the host's own, between calls, after them, inside later calls, after the editor
// closed, the instance went and the module was unloaded, reaches each handler of the
// chain exactly once, the strict one last.
TEST_P (SdkHostXErrors, HandlersTheHostChainsBeforeInsideAndBetweenThePluginsCallsAreEachHandedEveryErrorOfItsOwnOnce)
{
    using namespace Steinberg;
    const test::HangWatchdog watchdog ("errors of the host's through three handlers it chained around the plug-in's calls");

    int handlersSet = 0;
    const auto setHandler = [&] (void (*set)(), XErrorHandler handler)
    {
        set();
        hostsChosenHandler = handler;
        ++handlersSet;
    };

    const auto expectEachHandlerOnce = [&] (const std::string& when)
    {
        const ThroughTheChain before { SetBeforeThePlugin::seen, SetInsideACall::seen, SetBetweenCalls::seen, HostXErrorHandler::expectedErrorsSeen() };
        anErrorOfTheHostsOwn();
        const ThroughTheChain handed { SetBeforeThePlugin::seen - before.before, SetInsideACall::seen - before.inside,
                                       SetBetweenCalls::seen - before.between, HostXErrorHandler::expectedErrorsSeen() - before.strict };
        EXPECT_EQ (handed, (ThroughTheChain { 1, handlersSet >= 2 ? 1 : 0, handlersSet >= 3 ? 1 : 0, 1 })) << when;
    };

    setHandler (SetBeforeThePlugin::set, SetBeforeThePlugin::handle);
    ComponentHandler componentHandler;
    auto instance = std::make_unique<PluginInstance> (*module.factory(), host);
    ASSERT_EQ (instance->error(), "");
    ASSERT_EQ (instance->controller()->setComponentHandler (&componentHandler), kResultTrue);
    auto processing = std::make_unique<Processing> (*instance, 48000.0, 512);
    ASSERT_EQ (processing->error(), "");
    auto editor = open (*instance, 0, 0, true);
    ASSERT_NE (editor, nullptr);
    expectEachHandlerOnce ("with the editor open");

    componentHandler.onSetDirty = [&]
    {
        if (handlersSet == 1)
            setHandler (SetInsideACall::set, SetInsideACall::handle);

        expectEachHandlerOnce ("inside setDirty()");
    };

    captureATake (*processing, componentHandler);
    ASSERT_EQ (handlersSet, 2);

    for (int turn = 0; turn < 3; ++turn)
        runLoop.serve (5);

    expectEachHandlerOnce ("between calls, before the third handler");
    setHandler (SetBetweenCalls::set, SetBetweenCalls::handle);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        expectEachHandlerOnce ("between two calls of the run loop");

        for (int turn = 0; turn < 3; ++turn)
            runLoop.serve (5);

        expectEachHandlerOnce ("after the run loop's calls");
        captureATake (*processing, componentHandler);
    }

    close (*editor, Close::removedFirst, 3);
    expectEachHandlerOnce ("after the editor closed");
    processing = nullptr;
    instance = nullptr;
    expectEachHandlerOnce ("after the instance went");
    module.unload();
    expectEachHandlerOnce ("after the module's unload");

    HostXErrorHandler::install (display);
    hostsChosenHandler = nullptr;
}

// Threads of the host's that use X at any moment while editors open and close and host
// windows are destroyed before the editors in them: one traps its errors every 200 us
// (saves the handler, sets its own, makes a failing request on its own connection,
// puts back the one it saved), another makes errors on its own connection that the
// host's strict handler counts. Judged by counts alone: no error of the plug-in's at any
// handler of the host's, every error of both threads where it belongs, the trapping
// thread's handler never found in place of the one it replaced, and at the end the
// host's own handler in place.
TEST_P (SdkHostXErrors, HostThreadsSwappingHandlersAndMakingErrorsMeetNoneOfThePluginsAndLoseNoneOfTheirs)
{
    using namespace Steinberg;
    const test::HangWatchdog watchdog ("threads of the host's using X while editors open and close");
    const DisplayConnection trapsConnection { XOpenDisplay (nullptr), XCloseDisplay };
    const DisplayConnection makersConnection { XOpenDisplay (nullptr), XCloseDisplay };
    ASSERT_NE (trapsConnection, nullptr);
    ASSERT_NE (makersConnection, nullptr);
    const auto trapsGoneWindow = idOfAGoneWindow (trapsConnection.get());
    const auto makersGoneWindow = idOfAGoneWindow (makersConnection.get());

    std::unique_ptr<PluginInstance> instances[3];

    for (auto& instance : instances)
    {
        instance = std::make_unique<PluginInstance> (*module.factory(), host);
        ASSERT_EQ (instance->error(), "");
    }

    HostThreadsTrap::ownConnection = trapsConnection.get();
    HostThreadsTrap::replaced = HostXErrorHandler::inPlace();
    HostXErrorHandler::countEveryErrorOn (trapsConnection.get());
    HostXErrorHandler::countEveryErrorOn (makersConnection.get());
    const auto unexpectedBefore = HostXErrorHandler::unexpectedErrorsSeen();
    hostThreadsSwapHandlers = true;

    std::atomic<bool> stop { false };
    std::atomic<int> makersErrors { 0 };

    std::thread trapping ([&]
    {
        while (! stop)
        {
            HostThreadsTrap::trapOnce (trapsGoneWindow);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    std::thread making ([&]
    {
        while (! stop)
        {
            XWindowAttributes attributes {};
            XGetWindowAttributes (makersConnection.get(), makersGoneWindow, &attributes);
            XSync (makersConnection.get(), False);
            ++makersErrors;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    const Close orders[] { Close::windowDestroyedFirst, Close::windowDestroyedNoRemoved, Close::removedFirst,
                           Close::frameClearedFirst };

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        std::unique_ptr<Editor> editors[3];

        for (size_t i = 0; i < 3; ++i)
        {
            editors[i] = open (*instances[i], 160 * (int) i, 40 * (int) i, true);
            ASSERT_NE (editors[i], nullptr);
        }

        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (describe (orders[((size_t) round + i) % 4]));
            close (*editors[i], orders[((size_t) round + i) % 4], round % 3);
        }
    }

    stop = true;
    trapping.join();
    making.join();
    hostThreadsSwapHandlers = false;
    std::cout << "the trapping thread made " << HostThreadsTrap::made << " errors, the other thread " << makersErrors << std::endl;

    EXPECT_EQ (HostXErrorHandler::unexpectedErrorsSeen() - unexpectedBefore, 0) << "errors of the plug-in's reached a handler of the host's";
    EXPECT_GT (HostThreadsTrap::made.load(), 0);
    EXPECT_EQ (HostThreadsTrap::seen.load(), HostThreadsTrap::made.load()) << "errors of the trapping thread's missed its handler";
    EXPECT_EQ (HostXErrorHandler::countedErrorsSeenOn (trapsConnection.get()), 0) << "errors of the trapping thread's reached the handler it replaced";
    EXPECT_EQ (HostThreadsTrap::foundItselfInPlace.load(), 0) << "the trapping thread's handler stayed in place after it put back the one it saved";
    EXPECT_GT (makersErrors.load(), 0);
    EXPECT_EQ (HostXErrorHandler::countedErrorsSeenOn (makersConnection.get()), makersErrors.load())
        << "errors of a thread's on its own connection missed the host's handler, or reached it twice";
    EXPECT_TRUE (HostXErrorHandler::isInPlace()) << "the host's handler is not the one in place at the end";
    HostXErrorHandler::stopCounting();

    for (auto& instance : instances)
        instance = nullptr;
}

// The plug-in's own message thread serves its connection from the moment the instance
// is made, before any editor and any call of the host's that would reach its X code: a
// desktop's settings manager of the host's changes its settings and hands over to a new
// window, destroying the old one before the plug-in reads it. On the framework's first
// connection and on the one it opens after the last instance took the first with it,
// the plug-in's reading of the window gone reaches no handler of the host's.
TEST_P (SdkHostXErrors, ErrorsOfThePluginsMessageThreadBeforeAnyEditorReachNoHostHandlerOnEachConnectionItOpens)
{
    const test::HangWatchdog watchdog ("the plug-in's reading of a desktop's settings");
    SettingsManager settings (display);

    for (const char* whichConnection : { "the framework's first connection", "the one it opens after the last instance went" })
    {
        SCOPED_TRACE (whichConnection);
        auto instance = std::make_unique<PluginInstance> (*module.factory(), host);
        ASSERT_EQ (instance->error(), "");
        ASSERT_TRUE (waitUntil ([&] { return settings.watched(); })) << "the plug-in never read the desktop's settings";

        settings.changeSettingsAndHandOver();
        ASSERT_TRUE (waitUntil ([&] { return settings.watched(); })) << "the plug-in never found the new settings manager";

        instance = nullptr;
        ASSERT_TRUE (waitUntil ([&] { return ! settings.watched(); })) << "the framework's connection stayed open after the last instance went";
    }
}

INSTANTIATE_TEST_SUITE_P (RunLoops, SdkHostXErrors,
                          ::testing::Values (RunLoopKind::removesEveryEntry, RunLoopKind::removesOneEntryPerCall),
                          runLoopName);

} // namespace vesperon::sdkhost
