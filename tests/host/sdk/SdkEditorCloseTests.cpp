// The bundle's editor in a plain VST 3 host (SdkHost.h), opened in an X11 window and
// closed the two ways hosts close a view: removed() and then the frame taken away, or
// the frame taken away first and removed() after it. Every case runs with a run loop
// of either kind: one that takes out every descriptor of a handler in one unregister
// call, and one that takes out one entry a call, as the SDK's example host does.
// Whichever the order and the kind, a closed view leaves nothing of the plug-in's in
// the host's run loop: a handler left behind would be called into, or released, after
// the module is gone. A view closed beside another open one leaves that one working;
// a view that a host keeps open after it has released the instance keeps its editor;
// and a view made again comes back at the size it had.
#include "SdkHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

// After the test framework: Xlib defines macros (None, Bool) that it also uses as names.
#include "SdkTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesperon::sdkhost
{
namespace
{

enum class CloseOrder
{
    removedFirst,
    frameClearedFirst
};

void close (Steinberg::IPlugView& view, CloseOrder order)
{
    if (order == CloseOrder::removedFirst)
    {
        EXPECT_EQ (view.removed(), Steinberg::kResultOk);
        EXPECT_EQ (view.setFrame (nullptr), Steinberg::kResultTrue);
    }
    else
    {
        EXPECT_EQ (view.setFrame (nullptr), Steinberg::kResultTrue);
        EXPECT_EQ (view.removed(), Steinberg::kResultOk);
    }
}

void serveTurns (RecordingRunLoop& runLoop, int turns)
{
    for (int turn = 0; turn < turns; ++turn)
        runLoop.serve (10);
}

// Serves the run loop until the editor has put a window of its own into the host's,
// then a few turns more so that its timers tick through the loop.
bool serveUntilShown (RecordingRunLoop& runLoop, const HostWindow& window)
{
    if (! serveUntil (runLoop, [&] { return window.showsAChildWindow(); }))
        return false;

    serveTurns (runLoop, 20);
    return true;
}

// Makes the instance's editor view, embeds it in the window through the frame, as a
// Linux host does, and serves the run loop until it shows; null, with the failure
// recorded, when it did not.
IPtr<Steinberg::IPlugView> openView (PluginInstance& instance, Frame& frame, HostWindow& window, RecordingRunLoop& runLoop)
{
    using namespace Steinberg;

    IPtr<IPlugView> view = owned (instance.controller()->createView (Vst::ViewType::kEditor));

    if (view == nullptr)
    {
        ADD_FAILURE() << "the controller made no editor view";
        return nullptr;
    }

    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

    ViewRect size;
    EXPECT_EQ (view->getSize (&size), kResultOk);
    window.resize (size.getWidth(), size.getHeight());

    view->setFrame (&frame);

    if (view->attached (reinterpret_cast<void*> (window.id()), kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        ADD_FAILURE() << "the view refused the host's window";
        return nullptr;
    }

    if (! serveUntilShown (runLoop, window))
    {
        ADD_FAILURE() << "the editor never showed in the host's window";
        return nullptr;
    }

    EXPECT_FALSE (runLoop.holdsNothing()) << "the open editor is not served by the host's run loop";
    return view;
}

// The share of the pixels that differ between two pictures of one window (all of
// them when the sizes differ).
double shareOfPixelsChanged (const std::vector<unsigned long>& before, const std::vector<unsigned long>& after)
{
    if (before.size() != after.size() || before.empty())
        return 1.0;

    size_t changed = 0;

    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            ++changed;

    return (double) changed / (double) before.size();
}

// The id of the host parameter with this title (kNoParamId when there is none).
Steinberg::Vst::ParamID parameterTitled (Steinberg::Vst::IEditController& controller, const std::string& title)
{
    const std::u16string wanted (title.begin(), title.end());

    for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};

        if (controller.getParameterInfo (i, info) == Steinberg::kResultOk
            && std::u16string (reinterpret_cast<const char16_t*> (info.title)) == wanted)
            return info.id;
    }

    return Steinberg::Vst::kNoParamId;
}

Steinberg::ViewRect viewSize (Steinberg::IPlugView& view)
{
    Steinberg::ViewRect size;
    EXPECT_EQ (view.getSize (&size), Steinberg::kResultOk);
    return size;
}

std::string describe (const Steinberg::ViewRect& size)
{
    return std::to_string (size.getWidth()) + " x " + std::to_string (size.getHeight());
}

} // namespace

// A host with its X connection, its run loop of the case's kind and the bundle's
// module loaded. The module is unloaded after the case, and then the host's run loop
// holds nothing of it.
class SdkHostEditor : public ::testing::TestWithParam<RunLoopKind>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (display, nullptr) << "no X display";
        ASSERT_EQ (module.error(), "");
    }

    void TearDown() override
    {
        module.unload();
        EXPECT_TRUE (runLoop.holdsNothing()) << "after the module's unload the run loop still holds " << runLoop.describeWhatIsHeld();
    }

    void openAndCloseThreeTimes (CloseOrder order);

    const ScratchHome home;
    const DisplayConnection connection = connectToDisplay();
    Display* const display = connection.get();
    RecordingRunLoop runLoop { GetParam() };
    HostApplication host;
    PluginModule module { VESPERON_PLUGIN_BINARY };
};

void SdkHostEditor::openAndCloseThreeTimes (CloseOrder order)
{
    using namespace Steinberg;

    PluginInstance instance (*module.factory(), host);
    ASSERT_EQ (instance.error(), "");

    for (int round = 1; round <= 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        HostWindow window (display, 100, 100);
        Frame frame (runLoop, window);
        IPtr<IPlugView> view = openView (instance, frame, window, runLoop);
        ASSERT_NE (view, nullptr);

        close (*view, order);

        // The host still holds the view, as a host may until it destroys its window.
        // Anything left would be served into a handler that the next round no longer has.
        ASSERT_TRUE (runLoop.holdsNothing()) << "after the close the run loop still holds " << runLoop.describeWhatIsHeld();
    }
}

TEST_P (SdkHostEditor, RemovedThenFrameClearedThreeTimesLeavesTheRunLoopEmpty)
{
    openAndCloseThreeTimes (CloseOrder::removedFirst);
}

TEST_P (SdkHostEditor, FrameClearedThenRemovedThreeTimesLeavesTheRunLoopEmpty)
{
    openAndCloseThreeTimes (CloseOrder::frameClearedFirst);
}

// Two instances with both editors open in two windows on one run loop, the second
// window partly over the first. Either view is closed, in either order, its window
// destroyed and the view released: the run loop still holds the descriptors it held
// with both open, and the other editor still works. It repaints when the host moves
// one of its knobs ("Width"), and a click on its CAPTURE button reaches the
// instance's "Capture" parameter. Closing the upper view uncovers the lower one, which
// then also has to repaint what lay under the closed window.
TEST_P (SdkHostEditor, ClosingOneOfTwoOpenViewsLeavesTheOtherAttachedAndResponsive)
{
    using namespace Steinberg;

    for (const size_t closing : { 0u, 1u })
    {
        for (const auto order : { CloseOrder::removedFirst, CloseOrder::frameClearedFirst })
        {
            SCOPED_TRACE ("closing view " + std::to_string (closing)
                          + (order == CloseOrder::removedFirst ? ", removed() first" : ", frame cleared first"));

            PluginInstance instances[] { { *module.factory(), host }, { *module.factory(), host } };
            ASSERT_EQ (instances[0].error(), "");
            ASSERT_EQ (instances[1].error(), "");

            std::unique_ptr<HostWindow> windows[] { std::make_unique<HostWindow> (display, 100, 100, 0, 0),
                                                    std::make_unique<HostWindow> (display, 100, 100, 240, 120) };
            Frame frames[] { { runLoop, *windows[0] }, { runLoop, *windows[1] } };
            IPtr<IPlugView> views[2];

            for (size_t i = 0; i < 2; ++i)
            {
                views[i] = openView (instances[i], frames[i], *windows[i], runLoop);
                ASSERT_NE (views[i], nullptr);
            }

            const auto heldWithBothOpen = runLoop.descriptorsHeld();
            close (*views[closing], order);
            views[closing] = nullptr;
            windows[closing] = nullptr;

            const size_t open = 1 - closing;
            auto& controller = *instances[open].controller();
            auto& window = *windows[open];

            ASSERT_EQ (runLoop.descriptorsHeld(), heldWithBothOpen)
                << "the open editor lost the host's run loop; it holds " << runLoop.describeWhatIsHeld();

            serveTurns (runLoop, 30);
            const auto before = window.picture();
            ASSERT_FALSE (before.empty()) << "the host's window could not be read";

            const auto widthId = parameterTitled (controller, "Width");
            ASSERT_NE (widthId, Vst::kNoParamId);
            EXPECT_EQ (controller.setParamNormalized (widthId, controller.getParamNormalized (widthId) > 0.5 ? 0.0 : 1.0), kResultTrue);
            ASSERT_TRUE (serveUntil (runLoop, [&] { return shareOfPixelsChanged (before, window.picture()) > 0.0; }))
                << "the open editor did not repaint after the host moved a knob";

            // CAPTURE, the first control of the transport row, at (71, 325) on the
            // 1000 x 700 canvas that fills the window; the pointer then leaves for the
            // screen's far corner, so that the next round starts with nothing hovered.
            const auto captureId = parameterTitled (controller, "Capture");
            ASSERT_NE (captureId, Vst::kNoParamId);
            const double captureBefore = controller.getParamNormalized (captureId);
            const double pixelsPerUnit = viewSize (*views[open]).getWidth() / 1000.0;
            const auto command = "xdotool mousemove " + std::to_string (window.left() + (int) (71 * pixelsPerUnit))
                                 + " " + std::to_string (window.top() + (int) (325 * pixelsPerUnit)) + " click 1 mousemove 1399 799";
            ASSERT_EQ (std::system (command.c_str()), 0) << command;
            ASSERT_TRUE (serveUntil (runLoop, [&] { return controller.getParamNormalized (captureId) != captureBefore; }))
                << "the open editor ignored a click on CAPTURE";

            close (*views[open], order);
            EXPECT_TRUE (runLoop.holdsNothing()) << "after both closes the run loop still holds " << runLoop.describeWhatIsHeld();
        }
    }
}

// A host that releases the instance before its view: with the editor open it
// disconnects, terminates and releases the component and the controller (the view
// keeps a reference of its own to the controller), serves the open view for some
// frames, then closes it and releases it; the module is unloaded after that. The view
// shows the instance's editor to its end and answers the host's calls on it, nothing
// of the instance is reached after it is gone (run under AddressSanitizer with a
// bundle built with it), and the close leaves the run loop empty.
TEST_P (SdkHostEditor, ViewOutlivingItsReleasedInstanceKeepsItsEditorAndClosesCleanly)
{
    using namespace Steinberg;

    HostWindow window (display, 100, 100);
    Frame frame (runLoop, window);
    IPtr<IPlugView> view;
    std::vector<unsigned long> before;

    {
        PluginInstance instance (*module.factory(), host);
        ASSERT_EQ (instance.error(), "");
        view = openView (instance, frame, window, runLoop);
        ASSERT_NE (view, nullptr);
        before = window.picture();
        ASSERT_FALSE (before.empty()) << "the host's window could not be read";
        instance.release();
    }

    serveTurns (runLoop, 50);

    // The instance's editor still shows its controls: had the processor gone with the
    // instance, the editor would have let go of them and shown an empty window.
    EXPECT_TRUE (window.showsAChildWindow());
    EXPECT_LT (shareOfPixelsChanged (before, window.picture()), 0.1)
        << "the editor no longer shows its controls: the processor went with the instance";
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
    ViewRect size;
    EXPECT_EQ (view->getSize (&size), kResultOk);
    EXPECT_EQ (view->onSize (&size), kResultTrue);

    EXPECT_EQ (view->removed(), kResultOk);
    EXPECT_EQ (view->setFrame (nullptr), kResultTrue);
    EXPECT_TRUE (runLoop.holdsNothing()) << "after the close the run loop still holds " << runLoop.describeWhatIsHeld();
}

// The view is made, embedded and sized as a host lays out its window: the host first
// gives the view the size its new window has (as the view's constraint allows it),
// then, once the window has taken the size the view asked for, that size. It is closed
// and released, and made again, ten times over. Each time it comes back at the size
// it had: at first the display's default size; and after the user dragged the first
// window to another size, that size.
TEST_P (SdkHostEditor, ViewMadeAgainComesBackAtTheSizeItHad)
{
    using namespace Steinberg;

    struct Case
    {
        const char* what;
        std::optional<ViewRect> draggedTo;
    };

    const Case cases[] {
        { "at the display's default size", std::nullopt },
        { "after a drag to 1234 x 900", ViewRect (0, 0, 1234, 900) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginInstance instance (*module.factory(), host);
        ASSERT_EQ (instance.error(), "");
        std::optional<ViewRect> expected;

        for (int round = 0; round <= 10; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));

            IPtr<IPlugView> view = owned (instance.controller()->createView (Vst::ViewType::kEditor));
            ASSERT_NE (view, nullptr);
            const auto asked = viewSize (*view);

            if (expected.has_value())
            {
                EXPECT_EQ (describe (asked), describe (*expected)) << "the view was made again at another size";
            }

            HostWindow window (display, 100, 100);
            Frame frame (runLoop, window);
            view->setFrame (&frame);
            ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.id()), kPlatformTypeX11EmbedWindowID), kResultTrue);

            ViewRect allocated (0, 0, 100, 100);
            EXPECT_EQ (view->checkSizeConstraint (&allocated), kResultTrue);
            EXPECT_EQ (view->onSize (&allocated), kResultTrue);

            ViewRect requested = asked;
            window.resize (requested.getWidth(), requested.getHeight());
            EXPECT_EQ (view->checkSizeConstraint (&requested), kResultTrue);
            EXPECT_EQ (view->onSize (&requested), kResultTrue);
            ASSERT_TRUE (serveUntilShown (runLoop, window));

            if (round == 0 && c.draggedTo.has_value())
            {
                ViewRect dragged = *c.draggedTo;
                EXPECT_EQ (view->checkSizeConstraint (&dragged), kResultTrue);
                window.resize (dragged.getWidth(), dragged.getHeight());
                EXPECT_EQ (view->onSize (&dragged), kResultTrue);
                serveTurns (runLoop, 10);
            }

            if (! expected.has_value())
                expected = viewSize (*view);

            EXPECT_EQ (describe (viewSize (*view)), describe (*expected));

            close (*view, CloseOrder::removedFirst);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RunLoops, SdkHostEditor,
                          ::testing::Values (RunLoopKind::removesEveryEntry, RunLoopKind::removesOneEntryPerCall),
                          runLoopName);

} // namespace vesperon::sdkhost
