/*
 * Tests for GlassButton, driving it directly through its mouse, key, focus and accessibility entry
 * points instead of through a real window. The play helper turns a space-separated script into
 * those calls, and table-driven cases then compare click, state-change and double-click counts
 * with the hover and press animation targets. Time-based tests step the shared animation clock
 * with advance and read each fade's current value. Buttons built from the fixture's context and a
 * parameter row are checked for writing through that parameter, for one undo step per click and
 * for balanced host gestures even when destroyed mid-press.
 */
#include "ControlTestSupport.h"
#include "GlassButton.h"
#include "TestTheme.h"

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::test;

namespace
{
// True only when the component and its children both intercept clicks; the timing test uses it to
// see a disabled button stop taking the mouse and an enabled one take it again.
bool takesClicks (juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self && children;
}

// Each test starts from a reset theme, because the durations and colours checked below are read
// from the theme.
struct GlassButtonTest : ControlFixture
{
    void SetUp() override { resetTheme(); }
};

// Runs a script of space-separated user actions on a 100 x 40 button.
void play (GlassButton& b, const juce::String& script)
{
    // Every in-button event lands at (10, 10), well inside the 100 x 40 bounds; only the modifiers
    // and the click count vary, as for the right-button steps.
    const auto inside = [&b] (juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1) {
        return mouseAt (b, 10.0f, 10.0f, mods, clicks);
    };

    // An unknown token records a failure but does not stop the script, so the remaining steps
    // still run.
    for (const auto& step : juce::StringArray::fromTokens (script, " ", ""))
    {
        if (step == "enter") b.mouseEnter (inside());
        else if (step == "exit") b.mouseExit (inside());
        else if (step == "down") b.mouseDown (inside());
        else if (step == "up") b.mouseUp (inside());
        else if (step == "upOutside") b.mouseUp (mouseAt (b, static_cast<float> (b.getWidth()), 10.0f));
        else if (step == "rightDown") b.mouseDown (inside (rightButton));
        else if (step == "rightUp") b.mouseUp (inside (rightButton));
        else if (step == "double") doubleClick (b, 10.0f, 10.0f);
        else if (step == "return") b.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else if (step == "ctrlReturn") b.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0));
        else if (step == "shiftReturn") b.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
        else if (step == "altReturn") b.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier, 0));
        else if (step == "space") b.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
        else if (step == "disable") b.setEnabled (false);
        else if (step == "enable") b.setEnabled (true);
        else ADD_FAILURE() << "unknown step " << step;
    }
}
}

TEST_F (GlassButtonTest, PlainButtonStateMachine)
{
    // Each case gives a script, whether clicks toggle, the expected callback counts, the final
    // toggle state and the hover and press animation targets.
    struct Case
    {
        const char* script;
        bool toggles;
        int clicks, stateChanges, doubleClicks;
        bool state;
        float hoverTarget, pressTarget;
    };

    // For example, "down up down up" on a toggling button gives two clicks that each flip the
    // state, so it ends off with two state changes and a hover target of 0, since the pointer
    // never entered.
    const Case cases[] = {
        { "enter", false, 0, 0, 0, false, 1.0f, 0.0f },
        { "enter exit", false, 0, 0, 0, false, 0.0f, 0.0f },
        { "enter down", false, 0, 0, 0, false, 1.0f, 1.0f },
        { "enter down up", false, 1, 0, 0, false, 1.0f, 0.0f },
        { "enter down up", true, 1, 1, 0, true, 1.0f, 0.0f },
        { "down up down up", true, 2, 2, 0, false, 0.0f, 0.0f },
        // Released outside: no click, and the key comes back up.
        { "enter down upOutside", true, 0, 0, 0, false, 1.0f, 0.0f },
        { "down exit up", false, 1, 0, 0, false, 0.0f, 0.0f },
        // Without a host menu a right click only presses the key.
        { "rightDown", true, 0, 0, 0, false, 0.0f, 1.0f },
        { "rightDown rightUp", true, 0, 0, 0, false, 0.0f, 0.0f },
        // The framework's two clicks come first.
        { "double", true, 2, 2, 1, false, 0.0f, 0.0f },
        { "double", false, 2, 0, 1, false, 0.0f, 0.0f },
        { "return", true, 1, 1, 0, true, 0.0f, 0.0f },
        { "ctrlReturn shiftReturn altReturn space", true, 0, 0, 0, false, 0.0f, 0.0f },
        { "disable enter down up", true, 0, 0, 0, false, 0.0f, 0.0f },
        { "disable return", true, 0, 0, 0, false, 0.0f, 0.0f },
        { "disable enable enter down up", true, 1, 1, 0, true, 1.0f, 0.0f },
    };

    // A fresh button per case keeps hover, press and toggle state from leaking between cases.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.script) + (c.toggles ? " (toggling)" : ""));
        GlassButton b (animation);
        b.setBounds (0, 0, 100, 40);
        b.setClickTogglesState (c.toggles);
        int clicks = 0, stateChanges = 0, doubleClicks = 0;
        b.onClick = [&] { ++clicks; };
        b.onStateChange = [&] (bool) { ++stateChanges; };
        b.onDoubleClick = [&] { ++doubleClicks; };

        play (b, c.script);

        EXPECT_EQ (clicks, c.clicks);
        EXPECT_EQ (stateChanges, c.stateChanges);
        EXPECT_EQ (doubleClicks, c.doubleClicks);
        EXPECT_EQ (b.getToggleState(), c.state);
        EXPECT_FLOAT_EQ (b.hover.target, c.hoverTarget);
        EXPECT_FLOAT_EQ (b.press.target, c.pressTarget);
    }
}

// Only a plain Return is consumed and clicks. Return with a modifier, space and letters return
// false, so the key is passed on to the parent.
TEST_F (GlassButtonTest, KeysTheButtonConsumes)
{
    GlassButton b (animation);
    int clicks = 0;
    b.onClick = [&] { ++clicks; };

    EXPECT_TRUE (b.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (b.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (b.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (b.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (b.getWantsKeyboardFocus());
}

TEST_F (GlassButtonTest, AnimationsRunOverTheThemesDurations)
{
    GlassButton b (animation);
    b.setBounds (0, 0, 100, 40);

    // The same state again calls nothing and starts nothing.
    int stateChanges = 0;
    b.onStateChange = [&] (bool) { ++stateChanges; };
    // The button starts off, so setting off again must neither call onStateChange nor start the
    // toggle fade.
    b.setToggleState (false);
    EXPECT_EQ (stateChanges, 0);
    EXPECT_FALSE (b.toggle.running);

    // Toggle and enabled fade over the settle duration (0.24 s).
    b.setToggleState (true);
    b.setEnabled (false);
    EXPECT_FALSE (takesClicks (b));
    // 0.2 s is short of the 0.24 s settle duration, so the toggle is past halfway but not done and
    // the disabled fade is still under 1.
    advance (0.2);
    EXPECT_GT (b.toggle.current, 0.5f);
    EXPECT_LT (b.toggle.current, 1.0f);
    EXPECT_LT (b.disabledFade.current, 1.0f);
    // 0.25 s in total passes 0.24 s, so both fades have reached their targets.
    advance (0.05);
    EXPECT_FLOAT_EQ (b.toggle.current, 1.0f);
    EXPECT_FLOAT_EQ (b.disabledFade.current, 1.0f);

    b.setEnabled (true);
    EXPECT_TRUE (takesClicks (b));
    advance (0.25);
    EXPECT_FLOAT_EQ (b.disabledFade.current, 0.0f);

    // Press (0.09 s) is quicker than hover (0.16 s); focus takes 0.12 s.
    b.mouseEnter (mouseAt (b, 5, 5));
    b.mouseDown (mouseAt (b, 5, 5));
    b.focusGained (juce::Component::focusChangedByMouseClick);
    // 0.1 s passes the 0.09 s press fade but not the 0.12 s focus fade or the 0.16 s hover fade.
    advance (0.1);
    EXPECT_FLOAT_EQ (b.press.current, 1.0f);
    EXPECT_LT (b.hover.current, 1.0f);
    EXPECT_LT (b.focus.current, 1.0f);
    // 0.17 s in total passes both the hover and the focus durations.
    advance (0.07);
    EXPECT_FLOAT_EQ (b.hover.current, 1.0f);
    EXPECT_FLOAT_EQ (b.focus.current, 1.0f);
    b.focusLost (juce::Component::focusChangedDirectly);
    // 0.13 s passes the 0.12 s focus duration, so the fade back to 0 is finished.
    advance (0.13);
    EXPECT_FLOAT_EQ (b.focus.current, 0.0f);

    // At rest a frame asks for no repaint.
    b.mouseUp (mouseAt (b, 5, 5));
    b.mouseExit (mouseAt (b, 5, 5));
    advance (0.2);
    // With every fade settled, a tick returns false, meaning nothing needs repainting.
    EXPECT_FALSE (b.animationTick (0.02));
}

// A button built from the context and a row takes its text from the parameter, uses the switch
// style and toggles on click.
TEST_F (GlassButtonTest, BoundSwitchIsOneUndoableStepNamedAfterItsParameter)
{
    GlassButton b (context, row::satOn);
    b.setBounds (0, 0, 120, 32);
    EXPECT_EQ (b.getText(), "Saturation");
    EXPECT_EQ (b.style, GlassButton::Style::switchStyle);
    EXPECT_TRUE (b.clickTogglesState);
    EXPECT_FALSE (b.getToggleState());
    processor.undoManager.clearUndoHistory();

    b.mouseDown (mouseAt (b, 5, 5));
    b.mouseUp (mouseAt (b, 5, 5));
    EXPECT_EQ (plain (row::satOn), 1.0f);
    EXPECT_TRUE (b.getToggleState());
    // The press and the release together form a single host gesture.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_TRUE (gestures.balanced());

    // The test waits for a step named after the parameter to be recorded before it undoes.
    ASSERT_TRUE (waitForUndoStep ("Saturation"));
    processor.undoManager.undo();
    EXPECT_EQ (plain (row::satOn), 0.0f);
    EXPECT_FALSE (b.getToggleState());
}

TEST_F (GlassButtonTest, BoundButtonFollowsItsParameter)
{
    // Capture is on by default: the switch starts on and slides there over the settle duration.
    GlassButton capture (context, row::captureOn);
    EXPECT_TRUE (capture.getToggleState());
    EXPECT_FLOAT_EQ (capture.toggle.target, 1.0f);
    // The state is already on at construction, yet the toggle fade is still running toward 1
    // instead of jumping there.
    EXPECT_TRUE (capture.toggle.running);

    GlassButton gate (context, row::gateOn);
    EXPECT_FALSE (gate.getToggleState());
    // A change made to the parameter from outside shows up in the button's state at once.
    setPlain (row::gateOn, 1.0f);
    EXPECT_TRUE (gate.getToggleState());

    // Through the parameter when bound, straight to the state when not.
    gate.setToggleStateViaParameter (false);
    EXPECT_EQ (plain (row::gateOn), 0.0f);
    EXPECT_FALSE (gate.getToggleState());

    // Unbound, so the call sets the toggle state directly and touches no parameter.
    GlassButton plainButton (animation);
    plainButton.setToggleStateViaParameter (true);
    EXPECT_TRUE (plainButton.getToggleState());
    EXPECT_TRUE (gestures.balanced());
}

TEST_F (GlassButtonTest, DoubleClickResetsToTheDefault)
{
    struct Case
    {
        int row;
        float start;
        int gestures;   // the two clicks, plus the reset when the value is not the default
        float end;
    };

    // Worked counts: capture from 0 clicks to 1, clicks back to 0, then resets to its default of
    // 1, which makes 3 gestures; sat from 0 clicks to 1 and back to 0, which is already the
    // default, so there are only 2.
    const Case cases[] = {
        { row::satOn, 0.0f, 2, 0.0f },
        { row::satOn, 1.0f, 3, 0.0f },
        { row::freezeOn, 1.0f, 3, 0.0f },
        { row::captureOn, 1.0f, 2, 1.0f },
        { row::captureOn, 0.0f, 3, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParameterSpec (c.row).id + juce::String (" from ") + juce::String (c.start));
        setPlain (c.row, c.start);
        GlassButton b (context, c.row);
        b.setBounds (0, 0, 120, 32);
        int doubleClicks = 0;
        b.onDoubleClick = [&] { ++doubleClicks; };
        const auto before = gestures.begins;

        doubleClick (b, 5.0f, 5.0f);

        EXPECT_EQ (plain (c.row), c.end);
        EXPECT_EQ (b.getToggleState(), c.end >= 0.5f);
        EXPECT_EQ (gestures.begins - before, c.gestures);
        // On a bound button the double click goes to the reset, not to onDoubleClick.
        EXPECT_EQ (doubleClicks, 0);
        EXPECT_TRUE (gestures.balanced());
    }
}

// Each button is destroyed at the end of its sequence, sometimes mid-press, and every gesture
// begun by then must still have its end for the balance check to pass.
TEST_F (GlassButtonTest, HostSeesBalancedGesturesWhateverTheMouseDoes)
{
    const char* const sequences[] = { "press", "press drag", "press drag release", "double", "press focusLost release",
                                      "press delete", "press drag delete", "press rightDown", "return return" };

    for (const auto* sequence : sequences)
    {
        SCOPED_TRACE (sequence);
        auto b = std::make_unique<GlassButton> (context, row::tremOn);
        b->setBounds (0, 0, 120, 32);

        for (const auto& step : juce::StringArray::fromTokens (sequence, " ", ""))
        {
            if (step == "press") b->mouseDown (mouseAt (*b, 5, 5));
            else if (step == "drag") b->mouseDrag (mouseAt (*b, 300, 90, juce::ModifierKeys::leftButtonModifier, 1, true));
            else if (step == "release") b->mouseUp (mouseAt (*b, 5, 5));
            else if (step == "rightDown") b->mouseDown (mouseAt (*b, 5, 5, rightButton));
            else if (step == "double") doubleClick (*b, 5.0f, 5.0f);
            else if (step == "focusLost") b->focusLost (juce::Component::focusChangedDirectly);
            else if (step == "return") b->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            else if (step == "delete") b.reset();
        }

        b.reset();
        EXPECT_TRUE (gestures.balanced());
    }
}

TEST_F (GlassButtonTest, Geometry)
{
    struct Case
    {
        int width, height, glassWidth, glassHeight;
        const char* text;
        juce::Rectangle<float> glass;
    };

    // A zero glass size falls back to the full width with a 36 px glass centred in 50 px, (50 -
    // 36) / 2 = 7; a width without a height falls back the same way; 32 x 28 in 44 x 44 sits at
    // (6, 8); 80 x 30 in 120 x 30 sits at x = 20.
    const Case cases[] = {
        { 100, 50, 0, 0, "", { 0.0f, 7.0f, 100.0f, 36.0f } },
        { 100, 50, 40, 0, "", { 0.0f, 7.0f, 100.0f, 36.0f } },
        { 44, 44, 32, 28, "", { 6.0f, 8.0f, 32.0f, 28.0f } },
        { 120, 30, 80, 30, "", { 20.0f, 0.0f, 80.0f, 30.0f } },
    };

    for (const auto& c : cases)
    {
        GlassButton b (animation);
        b.setBounds (0, 0, c.width, c.height);
        b.setGlassSize (c.glassWidth, c.glassHeight);
        EXPECT_EQ (b.glassBounds(), c.glass) << c.width << "x" << c.height << " glass " << c.glassWidth << "x" << c.glassHeight;
    }

    // Label and switch as one centred group, 8 px apart.
    GlassButton on (animation);
    on.setText ("ON");
    on.setBounds (0, 0, 100, 24);
    on.setGlassSize (34, 16);
    const auto s = on.switchBounds();
    // Text, an 8 px gap and the 34 px switch are centred together as one group.
    const auto group = on.textWidth + 8.0f + 34.0f;
    EXPECT_GT (on.textWidth, 0.0f);
    EXPECT_FLOAT_EQ (s.getWidth(), 34.0f);
    EXPECT_FLOAT_EQ (s.getHeight(), 16.0f);
    // The 16 px switch is centred in the 24 px height: (24 - 16) / 2 = 4.
    EXPECT_FLOAT_EQ (s.getY(), 4.0f);
    EXPECT_FLOAT_EQ (s.getX() - 8.0f - on.textWidth, (100.0f - group) / 2.0f);
    EXPECT_FLOAT_EQ (100.0f - s.getRight(), (100.0f - group) / 2.0f);

    // Without text the default 56 x 32 switch is centred, capped by the button.
    GlassButton bare (animation);
    bare.setBounds (0, 0, 80, 20);
    // The default height of 32 is capped to the button's 20, and the 56 px width is centred: (80 -
    // 56) / 2 = 12.
    EXPECT_EQ (bare.switchBounds(), juce::Rectangle<float> (12.0f, 0.0f, 56.0f, 20.0f));
}

TEST_F (GlassButtonTest, TextAndIconColours)
{
    GlassButton b (animation);
    b.setText ("Loop");
    b.setIcon ("loop.svg");
    ASSERT_TRUE (b.hasIcon());
    const auto& theme = ThemeManager::instance();

    EXPECT_EQ (b.textColour(), theme.colour (ColourToken::textSecondary));
    EXPECT_EQ (b.appliedIconColour, theme.colour (ColourToken::textSecondary));

    // The toggled icon takes accent400 at the next paint.
    b.setBounds (0, 0, 80, 40);
    b.setToggleState (true);
    // Toggling clears the applied icon colour, so the toggled colour is applied at the next paint.
    EXPECT_EQ (b.appliedIconColour, juce::Colour());
    paintAtScale (b, 1.0f);
    EXPECT_EQ (b.appliedIconColour, theme.colour (ColourToken::accent400));

    // A tint wins over the text colour.
    b.iconTint = juce::Colour (0xffc8102e);
    // recolourIcon applies the tint at once, without waiting for a paint.
    b.recolourIcon();
    EXPECT_EQ (b.appliedIconColour, juce::Colour (0xffc8102e));

    b.setEnabled (false);
    EXPECT_EQ (b.textColour(), theme.colour (ColourToken::disabled));

    GlassButton missing (animation);
    missing.setIcon ("no-such-icon.svg");
    // An icon file that cannot be found leaves the button with no icon.
    EXPECT_FALSE (missing.hasIcon());
}

TEST_F (GlassButtonTest, AccessibilityTitleAndPress)
{
    GlassButton b (animation);
    auto handler = b.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    // The title is empty until a tooltip is set, and the button's text takes precedence over the
    // tooltip.
    EXPECT_TRUE (handler->getTitle().isEmpty());

    b.setTooltip ("Loop the preview");
    EXPECT_EQ (handler->getTitle(), "Loop the preview");
    b.setText ("Loop");
    EXPECT_EQ (handler->getTitle(), "Loop");

    // Without onClick a press flips the state, whether or not clicks toggle.
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (b.getToggleState());

    // Once onClick is set, a press calls it and leaves the toggle state as it was.
    int clicks = 0;
    b.onClick = [&] { ++clicks; };
    handler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (b.getToggleState());

    // Bound: through the parameter, as one complete gesture.
    GlassButton bound (context, row::modOn);
    auto boundHandler = bound.createAccessibilityHandler();
    boundHandler->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (plain (row::modOn), 1.0f);
    EXPECT_EQ (boundHandler->getTitle(), "Modulation");
    EXPECT_TRUE (gestures.balanced());
}
