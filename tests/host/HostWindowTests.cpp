// The editor of the built bundle in a real window on an X server (run under xvfb-run):
// opened by JUCE's VST 3 hosting at the size the scale rule gives for the screen,
// grabbed from the server into a PNG, driven by real pointer and key events, closed
// and reopened, and torn down with its instance while a render runs.
//
// JUCE windows need a running application on a bare X server, so the GoogleTest
// cases run inside one.
#include "GestureSequence.h"
#include "HostSupport.h"
#include "MessageLoop.h"
#include "TestApplication.h"
#include "XWindowTools.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include <sys/resource.h>

namespace
{
using vesperon::hosttest::pumpUntil;
namespace x11 = vesperon::test::x11;

const juce::File pictureFolder { VESPERON_HOST_PICTURES_DIR };

// Lets the message loop run for a while: X events arrive in their own time.
void settle (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

// The top-level window the host puts the plug-in's editor into.
struct HostWindow
{
    explicit HostWindow (juce::AudioPluginInstance& instance)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        holder.setSize (editor->getWidth(), editor->getHeight());
        holder.addAndMakeVisible (*editor);
        holder.setTopLeftPosition (40, 30);
        holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        holder.setVisible (true);
    }

    ~HostWindow()
    {
        holder.removeFromDesktop();
        editor.reset();
    }

    juce::Rectangle<int> screenBounds() const { return holder.getScreenBounds(); }
    juce::Point<int> screenPoint (float designX, float designY, float scale) const
    {
        return screenBounds().getPosition() + juce::Point<int> (juce::roundToInt (designX * scale), juce::roundToInt (designY * scale));
    }

    juce::uint64 windowId() const { return (juce::uint64) (juce::pointer_sized_uint) holder.getWindowHandle(); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component holder;
};

class HostWindowTest : public vesperon::hosttest::HostTest
{
protected:
    // The application is the JUCE runtime here: a second initialiser would shut the
    // message manager down under the running application as it goes.
    static void SetUpTestSuite()
    {
        home = vesperon::test::makeScratchFolder ("vesperon-host-window");
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    static void TearDownTestSuite() { home.deleteRecursively(); }

    // The scale rule for the main display, as the plug-in must apply it on first open.
    static float expectedScale()
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

        if (display == nullptr || display->userArea.getWidth() < 320 || display->userArea.getHeight() < 240)
            return 1.1f;

        const auto area = display->userArea;
        return juce::jlimit (0.7f, 1.5f, std::min (static_cast<float> (area.getHeight()) * 0.78f / 700.0f,
                                                   static_cast<float> (area.getWidth()) * 0.8f / 1000.0f));
    }

    static juce::String parameterProperty (juce::AudioPluginInstance& instance, const juce::String& id)
    {
        const auto parameters = vesperon::hosttest::sessionOf (stateOf (instance)).getChildWithName ("PARAMETERS");
        return parameters.getChildWithProperty ("id", id).getProperty ("value").toString();
    }

    static juce::String dragMode (juce::AudioPluginInstance& instance)
    {
        return vesperon::hosttest::sessionOf (stateOf (instance)).getChildWithName ("PARAMETERS").getProperty ("dragMode").toString();
    }

    // The instance's state with a take of the given length added: loading it starts a render.
    static juce::MemoryBlock stateWithTake (juce::AudioPluginInstance& instance, int frames)
    {
        const auto hostState = stateOf (instance);
        auto session = vesperon::hosttest::sessionOf (hostState);
        session.appendChild (vesperon::hosttest::takeTree (frames, 44100.0, [] (int i)
        {
            return 12000.0 * std::sin (0.031 * i) * std::exp (-1.0e-4 * (i % 22050));
        }), nullptr);
        return vesperon::hosttest::withPluginBytes (hostState, vesperon::hosttest::containerOf (session));
    }
};

TEST_F (HostWindowTest, OpensAtTheScaleRuleIsDrivenByPointerAndKeysAndReopensAtItsSize)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    const float s = expectedScale();
    juce::Rectangle<int> firstBounds;

    {
        HostWindow window (*instance);
        ASSERT_NE (window.editor, nullptr);
        settle (300);

        EXPECT_EQ (window.editor->getWidth(), static_cast<int> (1000.0f * s)) << s;
        EXPECT_EQ (window.editor->getHeight(), static_cast<int> (700.0f * s)) << s;
        firstBounds = window.screenBounds();

        // What the X server shows: the canvas colour in a corner, something else in the
        // display and on the cards.
        const auto px = [s] (const juce::Image& image, float x, float y)
        {
            return image.getPixelAt (juce::roundToInt (x * s), juce::roundToInt (y * s));
        };
        const auto cardsShown = [&] (const juce::Image& image)
        {
            return px (image, 500.0f, 20.0f) != px (image, 8.0f, 500.0f) && px (image, 924.0f, 271.0f) != px (image, 924.0f, 240.0f);
        };
        const auto image = x11::grabWhen (window.windowId(), pictureFolder.getChildFile ("host-editor-open.png"), cardsShown);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), window.editor->getWidth());
        EXPECT_EQ (image.getHeight(), window.editor->getHeight());
        EXPECT_NE (px (image, 500.0f, 20.0f), px (image, 8.0f, 500.0f)) << "the top bar's card";
        EXPECT_NE (px (image, 924.0f, 271.0f), px (image, 924.0f, 240.0f)) << "the + PHRASE button over the display";

        // A real click on "+ PHRASE" switches the drag mode.
        ASSERT_EQ (dragMode (*instance), "swell");
        ASSERT_TRUE (x11::click (window.screenPoint (924.0f, 271.0f, s)));
        EXPECT_TRUE (pumpUntil ([&] { return dragMode (*instance) == "swellAndPhrase"; }, 10000)) << dragMode (*instance);

        ASSERT_TRUE (x11::grabWindow (window.windowId(), pictureFolder.getChildFile ("host-editor-phrase-on.png")));

        // A user's edit with the real pointer: once the render of a take of one second
        // shows, the display's length bar (at the swell's start, 220 pixels per second
        // left of the drop line) dragged 150 units to the left asks for one bar instead
        // of a half. Ctrl+Z in the editor takes it back.
        const auto withTake = stateWithTake (*instance, 44100);
        instance->setStateInformation (withTake.getData(), (int) withTake.getSize());
        const auto before = parameterProperty (*instance, "lengthSync");
        const auto lengthBar = window.screenPoint (16.0f + 12.0f + 0.62f * 944.0f - 220.0f, 187.0f, s);
        const auto dragged = [&]
        {
            x11::drag (lengthBar, lengthBar - juce::Point<int> (juce::roundToInt (150.0f * s), 0));
            settle (100);
            return parameterProperty (*instance, "lengthSync") != before;
        };

        ASSERT_TRUE (pumpUntil (dragged, 15000)) << "the length bar never moved; lengthSync " << before;
        ASSERT_TRUE (x11::grabWindow (window.windowId(), pictureFolder.getChildFile ("host-editor-render.png")));

        ASSERT_TRUE (x11::click (window.screenPoint (500.0f, 600.0f, s)));   // the background: the editor takes the keys
        settle (200);
        ASSERT_TRUE (x11::key ("ctrl+z"));
        EXPECT_TRUE (pumpUntil ([&] { return parameterProperty (*instance, "lengthSync") == before; }, 10000))
            << parameterProperty (*instance, "lengthSync") << " vs " << before;
    }

    settle (200);

    // Reopened: the same size.
    {
        HostWindow window (*instance);
        ASSERT_NE (window.editor, nullptr);
        settle (200);
        EXPECT_EQ (window.screenBounds().getWidth(), firstBounds.getWidth());
        EXPECT_EQ (window.screenBounds().getHeight(), firstBounds.getHeight());
    }

    settle (100);
    instance->releaseResources();
}

// A host that tears the instance down with its editor open and a render running.
TEST_F (HostWindowTest, InstanceGoesWithItsEditorOpenWhileARenderRuns)
{
    for (int round = 0; round < 2; ++round)
    {
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        const auto withTake = stateWithTake (*instance, 441000);   // ten seconds: a long render

        auto window = std::make_unique<HostWindow> (*instance);
        ASSERT_NE (window->editor, nullptr);
        settle (150);

        instance->setStateInformation (withTake.getData(), (int) withTake.getSize());
        settle (round == 0 ? 5 : 60);

        window.reset();
        instance.reset();
    }

    settle (100);
    SUCCEED();
}

// A knob of the space panel and a card of the rack, dragged with the real pointer:
// the host sees the parameter move in one balanced gesture, the pointer comes back
// where the knob was pressed, and the saved state holds the new module order.
TEST_F (HostWindowTest, AKnobAndARackCardDraggedForReal)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    vesperon::test::GestureSequence gestures (*instance);
    const auto countOf = [&gestures] (int index, char kind)
    {
        const auto seen = gestures.of (index);
        return std::count (seen.begin(), seen.end(), kind);
    };
    const float s = expectedScale();

    {
        HostWindow window (*instance);
        ASSERT_NE (window.editor, nullptr);
        settle (300);

        // LEVEL: the space panel at (16, 358), the knob at (196, 110) in it, its
        // square's centre at (46, 50) in the knob.
        auto* level = instance->getParameters()[7];
        ASSERT_EQ (level->getName (64), "Level");
        const auto before = level->getValue();
        const auto storedBefore = parameterProperty (*instance, "level");
        const auto knob = window.screenPoint (258.0f, 518.0f, s);
        ASSERT_TRUE (x11::drag (knob, knob - juce::Point<int> (0, 44), 11));
        ASSERT_TRUE (pumpUntil ([&] { return countOf (7, 'E') == 1; }, 10000)) << gestures.of (7);

        // 44 screen pixels are 44 / s design pixels, of 220 for the whole travel.
        EXPECT_NEAR (level->getValue(), before + 44.0f / (s * 220.0f), 0.012f);
        EXPECT_EQ (countOf (7, 'B'), 1) << gestures.of (7);
        EXPECT_EQ (gestures.balance(), "");
        settle (200);   // the pointer's move back reaches the server with the next requests
        const auto location = x11::runTool ({ "xdotool", "getmouselocation", "--shell" }).output;
        EXPECT_TRUE (location.contains ("X=" + juce::String (knob.x) + "\n") && location.contains ("Y=" + juce::String (knob.y) + "\n"))
            << location << " vs " << knob.toString();
        EXPECT_TRUE (pumpUntil ([&] { return parameterProperty (*instance, "level") != storedBefore; }, 10000))
            << parameterProperty (*instance, "level");

        // A real double-click resets it, in gestures that never nest.
        ASSERT_TRUE (x11::doubleClick (knob));
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (level->getValue() - 0.8f) < 1.0e-4f; }, 10000)) << level->getValue();
        settle (200);
        EXPECT_EQ (gestures.balance(), "");

        // GRIT by its grip (rack at (326, 358), slot 2 at (332, 34)) onto slot 5's centre.
        const auto grip = window.screenPoint (668.0f, 404.0f, s);
        const auto slot5 = window.screenPoint (575.0f, 608.0f, s);
        ASSERT_TRUE (x11::drag (grip, slot5, 12));
        const auto order = [&] { return vesperon::hosttest::sessionOf (stateOf (*instance)).getChildWithName ("PARAMETERS").getProperty ("effectOrder").toString(); };
        EXPECT_TRUE (pumpUntil ([&] { return order() == "riser,sweep,mod,trem,sat,gate,freeze"; }, 10000)) << order();

        settle (300);   // the cards' repaint
        ASSERT_TRUE (x11::grabWindow (window.windowId(), pictureFolder.getChildFile ("host-editor-after-drags.png")));
    }

    settle (100);
    EXPECT_EQ (gestures.balance(), "");
    instance->releaseResources();
}

// The process's CPU time over the next 10 s, as a share of one core, while the
// message loop sleeps until each next event as a host's idle loop does.
double idleCpuShare()
{
    const auto cpuSeconds = []
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
             + 1.0e-6 * static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };

    const auto startCpu = cpuSeconds();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (juce::Time::getMillisecondCounterHiRes() - start < 10000.0)
        juce::dispatchNextMessageOnSystemQueue (false);

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    return 100.0 * (cpuSeconds() - startCpu) / seconds;
}

// Not a test (run it with --gtest_also_run_disabled_tests): the process's CPU time
// over 10 s with the instance alone, then with its editor open and idle, as a share
// of one core.
TEST_F (HostWindowTest, DISABLED_IdleCpuWithTheEditorOpen)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    settle (1000);
    const auto alone = idleCpuShare();

    HostWindow window (*instance);
    ASSERT_NE (window.editor, nullptr);
    settle (1000);
    const auto withEditor = idleCpuShare();

    std::cout << "idle CPU over 10 s, % of a core: instance alone " << alone << ", editor open " << withEditor << std::endl;
}

}

int main (int argc, char* argv[])
{
    ::testing::InitGoogleTest (&argc, argv);
    return vesperon::test::runAsJuceApplication (argc, argv, [] (const juce::StringArray&) { return RUN_ALL_TESTS(); });
}
