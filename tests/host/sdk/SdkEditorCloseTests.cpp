// The bundle's editor in a plain VST 3 host (SdkHost.h), opened in an X11 window and
// closed the two ways hosts close a view: removed() and then the frame taken away, or
// the frame taken away first and removed() after it. Whichever the order, a closed
// view leaves nothing of the plug-in's in the host's run loop: a handler left behind
// would be called into after the module is gone.
#include "SdkHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>

namespace vesperon::sdkhost
{
namespace
{

enum class CloseOrder
{
    removedFirst,
    frameClearedFirst
};

// Serves the run loop until the editor has put a window of its own into the host's,
// then a few turns more so that its timers tick through the loop. The minute is a
// watchdog for a hang, never a measure of speed.
bool serveUntilShown (RecordingRunLoop& runLoop, const HostWindow& window)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    while (! window.showsAChildWindow())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        runLoop.serve (10);
    }

    for (int turn = 0; turn < 20; ++turn)
        runLoop.serve (10);

    return true;
}

// Hosts keep an X error handler of their own, and here it matters: on a server with
// no window manager the plug-in's toolkit finds some atoms missing and sets window
// properties with the zero atom, and Xlib's default handler would end the process on
// the error.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

void openAndCloseThreeTimes (CloseOrder order)
{
    using namespace Steinberg;

    XSetErrorHandler (ignoreXError);

    const std::unique_ptr<Display, int (*) (Display*)> connection (XOpenDisplay (nullptr), XCloseDisplay);
    Display* const display = connection.get();
    ASSERT_NE (display, nullptr) << "no X display";

    RecordingRunLoop runLoop;
    HostApplication host;

    {
        PluginModule module (VESPERON_PLUGIN_BINARY);
        ASSERT_EQ (module.error(), "");
        PluginInstance instance (*module.factory(), host);
        ASSERT_EQ (instance.error(), "");

        for (int round = 1; round <= 3; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));

            HostWindow window (display, 100, 100);
            Frame frame (runLoop, window);
            IPtr<IPlugView> view = owned (instance.controller()->createView (Vst::ViewType::kEditor));
            ASSERT_NE (view, nullptr);
            ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

            ViewRect size;
            ASSERT_EQ (view->getSize (&size), kResultOk);
            window.resize (size.getWidth(), size.getHeight());

            view->setFrame (&frame);
            ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.id()), kPlatformTypeX11EmbedWindowID), kResultTrue);
            ASSERT_TRUE (serveUntilShown (runLoop, window)) << "the editor never showed in the host's window";
            EXPECT_FALSE (runLoop.holdsNothing()) << "the open editor is not served by the host's run loop";

            if (order == CloseOrder::removedFirst)
            {
                EXPECT_EQ (view->removed(), kResultOk);
                EXPECT_EQ (view->setFrame (nullptr), kResultTrue);
            }
            else
            {
                EXPECT_EQ (view->setFrame (nullptr), kResultTrue);
                EXPECT_EQ (view->removed(), kResultOk);
            }

            // The host still holds the view, as a host may until it destroys its window.
            EXPECT_TRUE (runLoop.holdsNothing()) << "after the close the run loop still holds " << runLoop.describeWhatIsHeld();
        }

        instance.release();
        module.unload();
    }

    EXPECT_TRUE (runLoop.holdsNothing()) << "after the module's unload the run loop still holds " << runLoop.describeWhatIsHeld();
}

} // namespace

TEST (SdkHostEditor, RemovedThenFrameClearedThreeTimesLeavesTheRunLoopEmpty)
{
    openAndCloseThreeTimes (CloseOrder::removedFirst);
}

TEST (SdkHostEditor, FrameClearedThenRemovedThreeTimesLeavesTheRunLoopEmpty)
{
    openAndCloseThreeTimes (CloseOrder::frameClearedFirst);
}

} // namespace vesperon::sdkhost
