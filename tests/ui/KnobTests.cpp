/*
 * Tests a rotary knob bound to one parameter row: the angle and square it draws in, how drags, the
 * wheel and keys change the value, the host events each input sends, which inputs name an undo
 * transaction, the screen-reader slider, the eased display and the painted value arc. The KnobTest
 * fixture builds one knob over riserPitch, and its helpers synthesise mouse events around one
 * press point. Inputs are checked through the normalised parameter value, a count of onUserChange
 * calls and the fixture's recorded event letters per host index. In those letters the tests treat
 * "BVE" as one complete gesture, and an empty events.balance() as every gesture closed.
 */
#include "GestureSequence.h"
#include "Knob.h"
#include "Skins.h"
#include "TestTheme.h"
#include "ValueReadout.h"

#include <gtest/gtest.h>

using namespace vesperon;
using namespace vesperon::ui;
using vesperon::test::mouseEvent;

namespace
{
// The knob is built with the fixture's context before SetUp runs. At 80 x 110 with its label
// below, its square is (2, 0, 76, 76), so pressAt lies inside it.
struct KnobTest : test::SequenceFixture
{
    UlvakKnob knob { context, row::riserPitch };
    int userChanges = 0;

    void SetUp() override
    {
        knob.setBounds (0, 0, 80, 110);
        knob.onUserChange = [this] { ++userChanges; };
        // Cleared here so that nothing sent while the fixture was built shows up in a test's event
        // string.
        events.clear();
    }

    const juce::Point<float> pressAt { 40.0f, 40.0f };
    // Shift is what the knob reads as fine dragging: 900 pixels of travel instead of 220.
    static juce::ModifierKeys left (bool shift = false)
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
    }
    // Every press and drag starts from pressAt, so dy is the whole distance moved; a negative dy
    // is upward and raises the value.
    void down (int clicks = 1) { knob.mouseDown (mouseEvent (knob, pressAt, pressAt, left(), clicks)); }
    void drag (float dy, bool shift = false) { knob.mouseDrag (mouseEvent (knob, pressAt + juce::Point<float> (0.0f, dy), pressAt, left (shift))); }
    // The release carries no modifiers, as a button that has just gone up is no longer held.
    void up (int clicks = 1) { knob.mouseUp (mouseEvent (knob, pressAt, pressAt, {}, clicks)); }
    void doubleClick() { knob.mouseDoubleClick (mouseEvent (knob, pressAt, pressAt, {}, 2)); }
    // Only deltaY is set; in WheelAndKeySteps a deltaY of 0.1 moves the value by 0.025.
    void wheel (float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        knob.mouseWheelMove (mouseEvent (knob, pressAt, pressAt, {}), details);
    }
    float normalised() { return parameter (row::riserPitch).getValue(); }
    void setNormalised (float v) { parameter (row::riserPitch).setValueNotifyingHost (v); }
    // Host index of riserPitch, used to pick this knob's events out of everything recorded.
    int index() { return hostIndex (row::riserPitch); }
};
}

// The travel is 264 degrees, centred on 12 o'clock. So 0.25 gives -132 + 0.25 x 264 = -66, and
// values outside 0..1 stop at the ends.
TEST (KnobGeometry, AngleOfTheValue)
{
    struct Case
    {
        float value, degrees;
    };

    for (const auto& c : { Case { 0.0f, -132.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, 132.0f }, Case { 0.25f, -66.0f },
                           Case { -0.5f, -132.0f }, Case { 1.5f, 132.0f } })
        EXPECT_NEAR (juce::radiansToDegrees (knobAngle (c.value)), c.degrees, 1.0e-4f) << c.value;
}

// The square is centred across the width, e.g. 92 wide with a 60 square gives x = (92 - 60) / 2 =
// 16. With the label above it starts at y = 20, and too little height leaves an empty square.
TEST_F (KnobTest, SquareInEachLayout)
{
    struct Case
    {
        bool above;
        int w, h;
        juce::Rectangle<int> square;
    };

    for (const auto& c : { Case { false, 80, 110, { 2, 0, 76, 76 } }, Case { false, 100, 60, { 37, 0, 26, 26 } },
                           Case { true, 71, 104, { 3, 20, 64, 64 } }, Case { true, 92, 100, { 16, 20, 60, 60 } },
                           Case { true, 40, 140, { 0, 50, 40, 40 } }, Case { true, 50, 30, { 25, 20, 0, 0 } } })
    {
        UlvakKnob k (context, row::width);
        if (c.above)
            k.setLabelAbove();
        k.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (k.knobArea(), c.square) << (c.above ? "above " : "below ") << c.w << " x " << c.h;
    }
}

// From 0.5, 55 pixels down gives 0.5 - 55 / 220 = 0.25, and 90 with Shift gives 0.5 - 90 / 900 =
// 0.4. The offsets 21.5 and 22.5 both count as 22 whole pixels.
TEST_F (KnobTest, DragSensitivityAndClamping)
{
    struct Case
    {
        float start, dy;
        bool shift;
        float expected;
    };

    // 220 pixels cover the travel, 900 with Shift; up raises; beyond the ends clamps.
    for (const auto& c : { Case { 0.0f, -220.0f, false, 1.0f }, Case { 0.5f, -110.0f, false, 1.0f },
                           Case { 0.5f, 55.0f, false, 0.25f }, Case { 0.0f, -900.0f, true, 1.0f },
                           Case { 0.5f, 90.0f, true, 0.4f }, Case { 0.5f, -5000.0f, false, 1.0f },
                           Case { 0.5f, 5000.0f, true, 0.0f }, Case { 0.5f, 21.5f, false, 0.5f - 22.0f / 220.0f },
                           Case { 0.5f, 22.5f, false, 0.5f - 22.0f / 220.0f } })
    {
        setNormalised (c.start);
        down();
        drag (c.dy, c.shift);
        up();
        EXPECT_NEAR (normalised(), c.expected, 1.0e-5f) << "from " << c.start << " by " << c.dy << (c.shift ? " with Shift" : "");
    }

    EXPECT_EQ (events.balance(), "");
}

TEST_F (KnobTest, ChoicesSnapToTheirSteps)
{
    UlvakKnob rate (context, row::tremRate);
    rate.setBounds (0, 0, 80, 110);
    // setPlain works in the choice's own units, so 0 is the first choice.
    setPlain (row::tremRate, 0.0f);

    struct Case
    {
        float dy;
        float index;
        const char* text;
    };

    // Six choices: index = 5 x travel, snapped by the choice's own range to the
    // nearest step (an exact half, at 110 pixels, goes to the even one).
    for (const auto& c : { Case { -30.0f, 1.0f, "1/8" }, Case { -66.0f, 2.0f, "1/16" }, Case { -75.0f, 2.0f, "1/16" },
                           Case { -110.0f, 2.0f, "1/16" }, Case { -120.0f, 3.0f, "1/32" }, Case { -220.0f, 5.0f, "1/16T" } })
    {
        // Index = 5 x distance / 220: 30 pixels is 0.68, so 1; 66 is exactly 1.5, which goes to 2;
        // 120 is 2.73, so 3.
        rate.mouseDown (mouseEvent (rate, pressAt, pressAt, left()));
        rate.mouseDrag (mouseEvent (rate, pressAt + juce::Point<float> (0.0f, c.dy), pressAt, left()));
        EXPECT_FLOAT_EQ (plain (row::tremRate), c.index) << c.dy;
        EXPECT_EQ (rate.getValueText(), juce::String (c.text)) << c.dy;
        rate.mouseUp (mouseEvent (rate, pressAt, pressAt, {}));
        // Reset after each release so every case measures from the first choice.
        setPlain (row::tremRate, 0.0f);
    }
}

// Each drag step that leaves the value away from where the press began counts once; the release
// itself counts nothing.
TEST_F (KnobTest, UserChangeOnlyAwayFromTheStart)
{
    setNormalised (0.5f);
    down();
    drag (-22.0f);
    drag (-44.0f);
    drag (0.0f);  // back at the start value: not a change
    EXPECT_EQ (userChanges, 2);
    up();
    EXPECT_EQ (userChanges, 2);
}

// Arrows move by 0.02 and by 0.002 with Shift, the wheel by 0.025 per 0.1. Ctrl, Alt and Page Up
// are refused and leave the value alone. At 0, Down is still taken but changes nothing.
TEST_F (KnobTest, WheelAndKeySteps)
{
    struct Case
    {
        const char* name;
        std::function<bool (KnobTest&)> run;  // true when the knob took the input
        float start, expected;
        bool handled;
    };

    // Builds a runner that sends one key with the given modifiers and returns whether keyPressed
    // took it.
    const auto key = [] (int code, int mods) { return [code, mods] (KnobTest& t) { return t.knob.keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), 0)); }; };

    const Case cases[] = {
        { "wheel 0.1", [] (KnobTest& t) { t.wheel (0.1f); return true; }, 0.5f, 0.525f, true },
        { "wheel -0.1", [] (KnobTest& t) { t.wheel (-0.1f); return true; }, 0.5f, 0.475f, true },
        { "wheel past the top", [] (KnobTest& t) { t.wheel (1.0f); return true; }, 0.9f, 1.0f, true },
        { "up", key (juce::KeyPress::upKey, 0), 0.5f, 0.52f, true },
        { "right", key (juce::KeyPress::rightKey, 0), 0.5f, 0.52f, true },
        { "down", key (juce::KeyPress::downKey, 0), 0.5f, 0.48f, true },
        { "left", key (juce::KeyPress::leftKey, 0), 0.5f, 0.48f, true },
        { "shift up", key (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier), 0.5f, 0.502f, true },
        { "shift left", key (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier), 0.5f, 0.498f, true },
        { "down at the bottom", key (juce::KeyPress::downKey, 0), 0.0f, 0.0f, true },
        { "ctrl up", key (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier), 0.5f, 0.5f, false },
        { "alt up", key (juce::KeyPress::upKey, juce::ModifierKeys::altModifier), 0.5f, 0.5f, false },
        { "page up", key (juce::KeyPress::pageUpKey, 0), 0.5f, 0.5f, false },
    };

    for (const auto& c : cases)
    {
        setNormalised (c.start);
        events.clear();
        userChanges = 0;
        EXPECT_EQ (c.run (*this), c.handled) << c.name;
        EXPECT_NEAR (normalised(), c.expected, 1.0e-5f) << c.name;
        // Exactly one user change when the value moved, none when it stayed put.
        EXPECT_EQ (userChanges, juce::approximatelyEqual (c.start, c.expected) ? 0 : 1) << c.name;
        // A change is one complete gesture; no change sends nothing.
        EXPECT_EQ (events.of (index()), juce::approximatelyEqual (c.start, c.expected) ? "" : "BVE") << c.name;
    }
}

// Keys leave the open transaction as it was. The wheel and a double-click each start a new one
// named after the parameter.
TEST_F (KnobTest, UndoNamesOnlyForMouseAndWheel)
{
    processor.undoManager.beginNewTransaction ("Before");
    knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (transaction(), juce::String ("Before"));

    wheel (0.1f);
    EXPECT_EQ (transaction(), juce::String ("Riser Pitch"));

    processor.undoManager.beginNewTransaction ("Before");
    doubleClick();
    EXPECT_EQ (transaction(), juce::String ("Riser Pitch"));

    // A right press shows the host's menu (none here) and does nothing else.
    processor.undoManager.beginNewTransaction ("Before");
    events.clear();
    knob.mouseDown (mouseEvent (knob, pressAt, pressAt, juce::ModifierKeys::rightButtonModifier));
    knob.mouseDrag (mouseEvent (knob, pressAt + juce::Point<float> (0.0f, -50.0f), pressAt, juce::ModifierKeys::rightButtonModifier));
    knob.mouseUp (mouseEvent (knob, pressAt, pressAt, {}));
    EXPECT_EQ (transaction(), juce::String ("Before"));
    // Neither the opening letter nor a value letter may appear: the right button must not start a
    // gesture.
    EXPECT_EQ (events.count ('B') + events.count ('V'), 0);
    EXPECT_FALSE (knob.isDragging());
}

TEST_F (KnobTest, EveryMouseSequenceIsBalanced)
{
    struct Case
    {
        const char* name;
        std::function<void (KnobTest&)> run;
        const char* seen;
    };

    // Only the left button's press opens and closes a gesture; during one, drags add value events.
    // Wheel, keys and a second press add nothing, while a double-click or screen-reader set joins
    // it instead of opening its own. Focus loss ends the drag, so the later drag step is ignored.
    const Case cases[] = {
        { "press and release", [] (KnobTest& t) { t.down(); t.up(); }, "BE" },
        { "drag", [] (KnobTest& t) { t.down(); t.drag (-20.0f); t.drag (-40.0f); t.up(); }, "BVVE" },
        { "double-click after the release", [] (KnobTest& t) { t.down(); t.up(); t.down (2); t.up (2); t.doubleClick(); }, "BEBEBVE" },
        { "double-click inside the press", [] (KnobTest& t) { t.down(); t.up(); t.down (2); t.doubleClick(); t.up (2); }, "BEBVE" },
        { "double-click in a drag", [] (KnobTest& t) { t.down(); t.drag (-30.0f); t.doubleClick(); t.drag (-50.0f); t.up(); }, "BVVVE" },
        { "wheel during a drag", [] (KnobTest& t) { t.down(); t.drag (-30.0f); t.wheel (0.2f); t.drag (-40.0f); t.up(); }, "BVVE" },
        { "keys during a drag",
          [] (KnobTest& t) { t.down(); t.drag (-30.0f); t.knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); t.up(); }, "BVE" },
        { "focus lost mid-drag",
          [] (KnobTest& t) { t.down(); t.drag (-30.0f); t.knob.focusLost (juce::Component::focusChangedDirectly); t.drag (-60.0f); t.up(); },
          "BVE" },
        { "a second press during a drag", [] (KnobTest& t) { t.down(); t.drag (-30.0f); t.down(); t.drag (-40.0f); t.up(); t.up(); }, "BVVE" },
        { "screen reader during a drag",
          [] (KnobTest& t) { t.down(); t.knob.createAccessibilityHandler()->getValueInterface()->setValue (0.9); t.up(); }, "BVE" },
    };

    // Each case starts from 0.3 with nothing recorded, and must end with no drag still open.
    for (const auto& c : cases)
    {
        setNormalised (0.3f);
        events.clear();
        c.run (*this);
        EXPECT_EQ (events.of (index()), c.seen) << c.name;
        EXPECT_EQ (events.balance(), "") << c.name;
        EXPECT_FALSE (knob.isDragging()) << c.name;
    }

    // The reset lands on the default, and a drag that goes on after it starts there.
    setNormalised (0.3f);
    // After the reset to the default of 0.5, 22 pixels up gives 0.5 + 22 / 220 = 0.6, so the drag
    // measures from the reset value, not from 0.3.
    down();
    doubleClick();
    EXPECT_NEAR (normalised(), 0.5f, 1.0e-5f);
    drag (-22.0f);
    EXPECT_NEAR (normalised(), 0.6f, 1.0e-5f);
    up();
}

// Destroying the knob while dragging must still send the closing event, or the host would be left
// inside a gesture.
TEST_F (KnobTest, DeletedMidDragEndsItsGesture)
{
    auto doomed = std::make_unique<UlvakKnob> (context, row::satDrive);
    doomed->setBounds (0, 0, 80, 110);
    doomed->mouseDown (mouseEvent (*doomed, pressAt, pressAt, left()));
    doomed->mouseDrag (mouseEvent (*doomed, pressAt + juce::Point<float> (0.0f, -30.0f), pressAt, left()));
    doomed.reset();
    EXPECT_EQ (events.of (hostIndex (row::satDrive)), "BVE");
}

// Already at the default the reset sends no events, yet it still reports one user change.
TEST_F (KnobTest, DoubleClickAtTheDefaultStillCountsAsTouched)
{
    setNormalised (parameter (row::riserPitch).getDefaultValue());
    events.clear();
    doubleClick();
    EXPECT_EQ (events.of (index()), "");
    EXPECT_EQ (userChanges, 1);
}

// A knob on row numParameterSpecs has no parameter: it ignores all input, refuses keys, shows no
// text and reads 0.
TEST_F (KnobTest, WithoutAParameter)
{
    UlvakKnob orphan (context, numParameterSpecs);
    orphan.setBounds (0, 0, 80, 110);
    int touched = 0;
    orphan.onUserChange = [&touched] { ++touched; };

    orphan.mouseDown (mouseEvent (orphan, pressAt, pressAt, left()));
    orphan.mouseDrag (mouseEvent (orphan, pressAt + juce::Point<float> (0.0f, -30.0f), pressAt, left()));
    orphan.mouseUp (mouseEvent (orphan, pressAt, pressAt, {}));
    orphan.mouseDoubleClick (mouseEvent (orphan, pressAt, pressAt, {}, 2));
    EXPECT_FALSE (orphan.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));

    EXPECT_EQ (orphan.getValueText(), juce::String());
    EXPECT_EQ (orphan.getNormalisedValue(), 0.0f);
    EXPECT_EQ (touched, 0);
    EXPECT_EQ (events.count ('B'), 0);
}

// A new knob starts at the parameter's value, so animationTick has nothing to ease and returns
// false.
TEST_F (KnobTest, DisplayFollowsTheParameterWithoutAnimatingAtFirst)
{
    setNormalised (0.8f);
    UlvakKnob fresh (context, row::riserPitch);
    EXPECT_NEAR (fresh.getDisplayValue(), 0.8f, 1.0e-6f);
    EXPECT_FALSE (fresh.animationTick (0.01));

    // A host change: the text at once, the drawing eased over the "instant" motion.
    setNormalised (0.2f);
    EXPECT_EQ (fresh.getValueText(), formatParameterValue (row::riserPitch, parameter (row::riserPitch)));
    // The text follows the host at once, but after 0.01 seconds the drawing is still on its way
    // down from 0.8; a 1-second tick lands it.
    EXPECT_TRUE (fresh.animationTick (0.01));
    EXPECT_GT (fresh.getDisplayValue(), 0.2f);
    fresh.animationTick (1.0);
    EXPECT_NEAR (fresh.getDisplayValue(), 0.2f, 1.0e-6f);
}

TEST_F (KnobTest, AccessibleAsASlider)
{
    knob.setLabel ("DEPTH");
    setPlain (row::riserPitch, -6.0f);
    auto handler = knob.createAccessibilityHandler();

    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (handler->getTitle(), juce::String ("DEPTH"));
    EXPECT_FALSE (handler->getActions().invoke (juce::AccessibilityActionType::press));

    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());
    EXPECT_NEAR (value->getCurrentValue(), 0.75, 1.0e-6);
    EXPECT_EQ (value->getCurrentValueAsString(), juce::String ("-6 st"));
    EXPECT_EQ (value->getRange().getMinimumValue(), 0.0);
    EXPECT_EQ (value->getRange().getMaximumValue(), 1.0);
    EXPECT_EQ (value->getRange().getInterval(), 0.01);

    // The setters: one complete gesture each, clamped, no undo name, no user change.
    processor.undoManager.beginNewTransaction ("Before");
    events.clear();
    // 1.7 is clamped to 1; setValueAsString below takes plain units. Each setter sends its own
    // complete gesture.
    value->setValue (1.7);
    EXPECT_FLOAT_EQ (normalised(), 1.0f);
    value->setValueAsString ("-18");
    EXPECT_NEAR (plain (row::riserPitch), -18.0f, 1.0e-4f);
    EXPECT_EQ (events.of (index()), "BVEBVE");
    EXPECT_EQ (transaction(), juce::String ("Before"));
    EXPECT_EQ (userChanges, 0);
}

namespace
{
// The largest of the three channel differences, alpha ignored: (10, 20, 30) against (13, 18, 30)
// gives 3.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}
}

TEST_F (KnobTest, ValueArcRunsFromItsOrigin)
{
    resetTheme();
    // Skin 0 fixes the accent and groove colours compared below.
    currentSkin = 0;
    applySkin();
    const auto& theme = ThemeManager::instance();
    const auto accent = theme.colour (ColourToken::accent500);
    const auto groove = theme.colour (ColourToken::bakeliteDeep);

    struct Case
    {
        bool bipolar;
        float value;
        std::vector<float> litDegrees, darkDegrees;
    };

    // A plain arc runs from -132 degrees to the value, so 0.75 reaches +66: 55 is lit, 80 dark. A
    // bipolar arc runs from 12 o'clock, so 0.5 lights nothing and 0.25 lights -66 to 0.
    const Case cases[] = {
        { false, 0.75f, { -125.0f, -60.0f, 0.0f, 55.0f }, { 80.0f, 125.0f } },
        { false, 0.0f, {}, { -120.0f, 0.0f, 120.0f } },
        { true, 0.5f, {}, { -60.0f, -10.0f, 10.0f, 60.0f } },
        { true, 0.25f, { -55.0f, -20.0f }, { -90.0f, 20.0f, 90.0f } },
        { true, 1.0f, { 20.0f, 120.0f }, { -20.0f, -120.0f } },
    };

    for (const auto& c : cases)
    {
        // A 192-pixel square: two pixels a unit, a groove six pixels wide at radius 88.
        UlvakKnob k (context, row::width);
        if (c.bipolar)
            k.setBipolar();
        k.setBounds (0, 0, 192, 226);
        parameter (row::width).setValueNotifyingHost (c.value);
        // A full second of easing so the drawing shows the new value and not one in motion.
        k.animationTick (1.0);

        // Starts fully transparent, so only what the knob paints is sampled.
        juce::Image image (juce::Image::ARGB, 192, 226, true);
        {
            juce::Graphics g (image);
            k.paintEntireComponent (g, false);
        }

        // Samples the groove's centre line at radius 88 around (96, 96), degrees clockwise from 12
        // o'clock: 0 gives (96, 8), 90 gives (184, 96).
        const auto at = [&image] (float degrees)
        {
            const auto a = juce::degreesToRadians (degrees);
            return image.getPixelAt (juce::roundToInt (96.0f + 88.0f * std::sin (a)), juce::roundToInt (96.0f - 88.0f * std::cos (a)));
        };

        for (const auto d : c.litDegrees)
            EXPECT_LT (colourDistance (at (d), accent), 24) << c.value << (c.bipolar ? " bipolar" : "") << " at " << d;
        for (const auto d : c.darkDegrees)
            EXPECT_LT (colourDistance (at (d), groove), 24) << c.value << (c.bipolar ? " bipolar" : "") << " at " << d;
    }

    // The theme is shared state, so it is put back for the tests that follow.
    resetTheme();
}
