/*
 * Tests how parameter values become display text and how a ValueReadout turns mouse input into
 * host gestures. ValueTextTest formats a row after setting its plain value through the fixture's
 * state, while textOfExact formats a stand-alone parameter so rounding can be checked on exact
 * values. ReadoutTest gives one readout fixed bounds, makes it interactive and drives it with
 * mouse events at one press point. Each sequence is checked through the fixture's recorded events,
 * read per host index as letter strings, and through balance(), which must come back empty once
 * every gesture has closed.
 */
#include "GestureSequence.h"
#include "ValueReadout.h"

#include <gtest/gtest.h>

using namespace vesperon;
using namespace vesperon::ui;
using vesperon::test::mouseEvent;

namespace
{
// Fixture for values that go through the shared state, so each text reflects what the row's own
// range stores.
struct ValueTextTest : test::SequenceFixture
{
    // Stores the plain value first and then formats what the parameter holds, so the text shows
    // the stored value after range conversion, not the float passed in.
    juce::String textAt (int r, float plainValue)
    {
        setPlain (r, plainValue);
        return formatParameterValue (r, parameter (r));
    }
};

// A stand-alone parameter over an exact range, so the value reaches the text
// without the round trip through a skewed range.
juce::String textOfExact (int r, float minValue, float maxValue, float value)
{
    // The range has no step or skew, and the value is also the default. The row r picks only the
    // formatting, and the id "exact" plays no part in it.
    juce::AudioParameterFloat p ("exact", "Exact", { minValue, maxValue }, value);
    return formatParameterValue (r, p);
}
}

// Reads each row straight after the fixture is built, so every row is at its default.
TEST_F (ValueTextTest, EveryRowAtItsDefault)
{
    // One line per row of the table: its unit and the number of decimals it shows.
    const char* const expected[numParameterSpecs] = {
        "ON", "Sync", "1/2 Bar", "1.00 s", "Plate", "50 %", "100 %", "0.0 dB", "OFF", "Off", "OFF",
        "OFF", "-12 st", "50 %", "OFF", "40 %", "100 %", "OFF", "400 Hz", "50 %", "OFF", "0.80 Hz", "50 %",
        "OFF", "1/16", "60 %", "Build", "0 ms", "Off", "60 %", "0 %", "OFF", "60 %", "OFF", "65535.00", "1/16"
    };

    // The spec id is streamed on failure, so a mismatch names the row rather than just an index.
    for (int r = 0; r < numParameterSpecs; ++r)
        EXPECT_EQ (formatParameterValue (r, parameter (r)), juce::String (expected[r])) << getParameterSpec (r).id;
}

// The expectations pin where each unit switches. lengthMs shows whole milliseconds below one
// second: 999.6 reads "1000 ms" while 1000.5 reads "1.00 s". highPass reads OFF at 20, lowPass
// reads OFF at 19990 and above, and choice rows show their names.
TEST_F (ValueTextTest, UnitsThresholdsAndRounding)
{
    // One expectation: the row, the plain value stored into it and the exact text.
    struct Case
    {
        int row;
        float plain;
        const char* text;
    };

    for (const auto& c : {
             Case { row::lengthMs, 999.6f, "1000 ms" }, Case { row::lengthMs, 1000.5f, "1.00 s" },
             Case { row::lengthMs, 8000.0f, "8.00 s" }, Case { row::lengthMs, 100.0f, "100 ms" },
             Case { row::lengthMs, 1234.0f, "1.23 s" }, Case { row::gapMs, -50.0f, "-50 ms" },
             Case { row::highPass, 20.0f, "OFF" }, Case { row::highPass, 20.6f, "21 Hz" },
             Case { row::highPass, 999.6f, "1000 Hz" }, Case { row::highPass, 2000.0f, "2.00 kHz" },
             Case { row::lowPass, 19990.0f, "OFF" }, Case { row::lowPass, 20000.0f, "OFF" },
             Case { row::lowPass, 19989.0f, "19.99 kHz" }, Case { row::lowPass, 1000.0f, "1.00 kHz" },
             Case { row::modRate, 0.8f, "0.80 Hz" }, Case { row::modRate, 8.0f, "8.00 Hz" },
             Case { row::modRate, 0.1f, "0.10 Hz" }, Case { row::sweepFrom, 100.0f, "100 Hz" },
             Case { row::riserPitch, -12.0f, "-12 st" }, Case { row::riserPitch, -24.0f, "-24 st" },
             Case { row::width, 100.0f, "100 %" }, Case { row::width, 0.0f, "0 %" },
             Case { row::level, -0.04f, "-0.0 dB" }, Case { row::level, 0.0f, "0.0 dB" },
             Case { row::level, -3.5f, "-3.5 dB" }, Case { row::level, -24.0f, "-24.0 dB" },
             Case { row::gatePattern, 1234.0f, "1234.00" },
             Case { row::lengthSync, 6.0f, "4 Bars" }, Case { row::reverbType, 7.0f, "Echo Back" },
             Case { row::lowCut, 1.0f, "50 Hz" }, Case { row::tailMode, 2.0f, "Long" },
             Case { row::captureOn, 0.0f, "OFF" }, Case { row::gateOn, 1.0f, "ON" } })
    {
        // The message carries the row id and the plain value that was set.
        EXPECT_EQ (textAt (c.row, c.plain), juce::String (c.text)) << getParameterSpec (c.row).id << " at " << c.plain;
    }
}

// Exact ranges keep the skewed round trip from moving the halves, so these cases test the
// formatter's own rounding.
TEST (ValueText, HalvesGoToEvenAndNegativeZeroKeepsItsSign)
{
    struct Case
    {
        // Which row's formatting applies.
        int row;
        // The stand-alone parameter's range and the value it is built at.
        float minValue, maxValue, value;
        const char* text;
    };

    for (const auto& c : {
             // Whole numbers: halves to the even neighbour, in every unit that shows them.
             Case { row::shape, 0.0f, 4.0f, 2.5f, "2 %" }, Case { row::shape, 0.0f, 4.0f, 3.5f, "4 %" },
             Case { row::shape, 0.0f, 4.0f, 0.5f, "0 %" }, Case { row::gapMs, -4.0f, 4.0f, -2.5f, "-2 ms" },
             Case { row::gapMs, -4.0f, 4.0f, -0.25f, "0 ms" }, Case { row::riserPitch, -4.0f, 4.0f, -3.5f, "-4 st" },
             Case { row::highPass, 0.0f, 1000.0f, 312.5f, "312 Hz" }, Case { row::highPass, 0.0f, 1000.0f, 313.5f, "314 Hz" },
             // Fixed decimals: correctly rounded; a negative value rounding to zero keeps "-".
             Case { row::level, -1.0f, 1.0f, 0.0f, "0.0 dB" }, Case { row::level, -1.0f, 1.0f, -0.05f, "-0.1 dB" },
             Case { row::lengthMs, 0.0f, 2000.0f, 1000.0f, "1.00 s" }, Case { row::lengthMs, 0.0f, 2000.0f, 999.5f, "1000 ms" },
             Case { row::level, -1.0f, 1.0f, -0.04f, "-0.0 dB" }, Case { row::level, -1.0f, 1.0f, 0.25f, "0.2 dB" },
             Case { row::gatePattern, -1.0f, 1.0f, -0.004f, "-0.00" },
             Case { row::modRate, 0.0f, 10.0f, 9.999f, "10.00 Hz" } })
    {
        // Whole numbers round halves to even: 2.5 gives 2, 3.5 gives 4, and 312.5 gives 312. Fixed
        // decimals also land on the even neighbour at an exact half (0.25 reads "0.2 dB"). Any
        // negative input, even -0.004, keeps its minus sign.
        EXPECT_EQ (textOfExact (c.row, c.minValue, c.maxValue, c.value), juce::String (c.text))
            << getParameterSpec (c.row).id << " at " << c.value;
    }

    // A choice whose index falls outside its list reads as nothing; indices round
    // halves away from zero.
    EXPECT_EQ (textOfExact (row::reverbType, 0.0f, 20.0f, 12.0f), juce::String());
    // Index 2.5 rounds away from zero to 3, unlike the halves-to-even rule for whole-number units
    // above.
    EXPECT_EQ (textOfExact (row::reverbType, 0.0f, 10.0f, 2.5f), juce::String ("Plate"));
    EXPECT_EQ (textOfExact (row::reverbType, 0.0f, 10.0f, 2.4f), juce::String ("Hall"));
}

namespace
{
// Fixture with one interactive LENGTH readout on the lengthMs row, plus helpers that send mouse
// events at the centre of its 120 by 40 bounds.
struct ReadoutTest : test::SequenceFixture
{
    ValueReadout readout { context, row::lengthMs, "LENGTH" };

    void SetUp() override
    {
        // Gives the readout its size, so pressAt at (60, 20) falls inside it.
        readout.setBounds (0, 0, 120, 40);
        // Only an interactive readout reacts to drags and double-clicks, as
        // NothingToSendNothingSent shows.
        readout.setInteractive();
        // Drops events recorded while the fixture was being built, so each test sees only its own.
        events.clear();
    }

    const juce::Point<float> pressAt { 60.0f, 20.0f };
    // clicks lets a test mark the second press of a double-click.
    void down (int clicks = 1) { readout.mouseDown (mouseEvent (readout, pressAt, pressAt, juce::ModifierKeys::leftButtonModifier, clicks)); }
    // dy is the vertical distance from the press point, and Shift selects the finer drag scale.
    void drag (float dy, bool shift = false)
    {
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
        // The mouse-down position stays at pressAt, so each drag is measured from the original
        // press, not from the previous drag.
        readout.mouseDrag (mouseEvent (readout, pressAt + juce::Point<float> (0.0f, dy), pressAt, mods));
    }
    void up (int clicks = 1) { readout.mouseUp (mouseEvent (readout, pressAt, pressAt, {}, clicks)); }
    void doubleClick() { readout.mouseDoubleClick (mouseEvent (readout, pressAt, pressAt, {}, 2)); }
    // The parameter's 0..1 value, which the drag arithmetic works in.
    float normalised() { return parameter (row::lengthMs).getValue(); }
    // Changes the value through the host path. Tests clear events afterwards so this change is not
    // counted.
    void setNormalised (float v) { parameter (row::lengthMs).setValueNotifyingHost (v); }
};
}

TEST_F (ReadoutTest, LabelAndValueFollowTheParameter)
{
    EXPECT_EQ (readout.getLabel(), juce::String ("LENGTH"));
    // The default length reads in seconds.
    EXPECT_EQ (readout.getValueText(), juce::String ("1.00 s"));
    setPlain (row::lengthMs, 350.0f);
    EXPECT_EQ (readout.getValueText(), juce::String ("350 ms"));

    // Without a label of its own the readout names the row.
    const ValueReadout named (context, row::gapMs);
    // The label comes from the row's spec when none is given.
    EXPECT_EQ (named.getLabel(), juce::String ("GAP"));
}

TEST_F (ReadoutTest, DragArithmetic)
{
    struct Case
    {
        // Starting 0..1 value and vertical drag in pixels.
        float start, dy;
        bool shift;
        // Expected 0..1 value before the parameter's own conversion.
        float expected;
    };

    // 200 pixels cover the range, 800 with Shift; up raises; the ends clamp; the
    // distance rounds to whole pixels with halves to even.
    for (const auto& c : { Case { 0.0f, -200.0f, false, 1.0f }, Case { 0.3f, -200.0f, false, 1.0f },
                           Case { 0.0f, -100.0f, false, 0.5f }, Case { 0.5f, 50.0f, false, 0.25f },
                           Case { 0.2f, 400.0f, false, 0.0f }, Case { 0.0f, -800.0f, true, 1.0f },
                           Case { 0.0f, -200.0f, true, 0.25f }, Case { 0.5f, 100.5f, false, 0.0f },
                           Case { 0.5f, 20.5f, false, 0.4f }, Case { 0.5f, 21.5f, false, 0.39f },
                           Case { 0.5f, -0.4f, false, 0.5f } })
    {
        setNormalised (c.start);
        down();
        drag (c.dy, c.shift);
        up();
        const auto& p = parameter (row::lengthMs);
        // The expected value is sent through the range and back, so any snapping the range applies
        // on storage is allowed for.
        EXPECT_NEAR (normalised(), p.convertTo0to1 (p.convertFrom0to1 (c.expected)), 1.0e-5f)
            << "from " << c.start << " by " << c.dy << (c.shift ? " with Shift" : "");
    }

    // Every press in the loop had its release, so no gesture may stay open.
    EXPECT_EQ (events.balance(), "");
}

TEST_F (ReadoutTest, DragSnapsAStepParameter)
{
    // A choice row, which snaps while dragging.
    ValueReadout tiles (context, row::reverbType);
    tiles.setBounds (0, 0, 120, 40);
    tiles.setInteractive();
    // Starts at the first type so the half-range drag lands on a known index.
    setPlain (row::reverbType, 0.0f);

    // Half the range is index 3.5 of the eight types, which snaps to 4 ("Cathedral").
    tiles.mouseDown (mouseEvent (tiles, pressAt, pressAt));
    tiles.mouseDrag (mouseEvent (tiles, pressAt + juce::Point<float> (0.0f, -100.0f), pressAt));
    EXPECT_FLOAT_EQ (plain (row::reverbType), 4.0f);
    EXPECT_EQ (tiles.getValueText(), juce::String ("Cathedral"));
    // Closes the gesture opened by the press.
    tiles.mouseUp (mouseEvent (tiles, pressAt, pressAt, {}));
}

// Each sequence is checked letter by letter against the host index, and balance() confirms every
// opened gesture was closed.
TEST_F (ReadoutTest, EveryMouseSequenceIsOneBalancedGesture)
{
    // Events are filtered to this row's host index.
    const auto index = hostIndex (row::lengthMs);
    // The reset target for the double-click checks.
    const auto defaultValue = parameter (row::lengthMs).getDefaultValue();

    struct Case
    {
        const char* name;
        std::function<void (ReadoutTest&)> run;
        const char* seen;
    };

    // The double-click resets to the default, which adds one V. Where it falls decides whether it
    // opens its own gesture or joins the press or drag already open.
    const Case cases[] = {
        { "press and release", [] (ReadoutTest& t) { t.down(); t.up(); }, "BE" },
        { "drag", [] (ReadoutTest& t) { t.down(); t.drag (-20.0f); t.drag (-40.0f); t.up(); }, "BVVE" },
        // JUCE delivers the double-click after the second release...
        { "double-click after the release",
          [] (ReadoutTest& t) { t.down(); t.up(); t.down (2); t.up (2); t.doubleClick(); }, "BEBEBVE" },
        // ...but it may come while the second press still holds its gesture open.
        { "double-click inside the press", [] (ReadoutTest& t) { t.down(); t.up(); t.down (2); t.doubleClick(); t.up (2); },
          "BEBVE" },
        { "double-click in the middle of a drag",
          [] (ReadoutTest& t) { t.down(); t.drag (-30.0f); t.doubleClick(); t.drag (-30.0f); t.up(); }, "BVVVE" },
    };

    for (const auto& c : cases)
    {
        // 0.7 is away from the default, so each reset really changes the value and is recorded.
        setNormalised (0.7f);
        // Clears after the setup change, so only the sequence's own events are compared.
        events.clear();
        c.run (*this);
        EXPECT_EQ (events.of (index), c.seen) << c.name;
        EXPECT_EQ (events.balance(), "") << c.name;
    }

    // The reset lands on the default, and a drag that goes on after it starts there.
    setNormalised (0.7f);
    // Double-click while the press is held: the reset happens inside the open gesture.
    down();
    doubleClick();
    EXPECT_NEAR (normalised(), defaultValue, 1.0e-5f);
    drag (-20.0f);
    // -20 px is 20/200 = 0.1 of the range, counted from the reset value rather than from 0.7 held
    // at the press.
    EXPECT_NEAR (normalised(), defaultValue + 0.1f, 1.0e-5f);
    up();
}

// Covers the three cases where nothing may reach the host: an unchanged value, a readout that was
// never made interactive, and a row outside the table.
TEST_F (ReadoutTest, NothingToSendNothingSent)
{
    // At its default a double-click sends no gesture at all.
    setNormalised (parameter (row::lengthMs).getDefaultValue());
    events.clear();
    // The value already equals the default, so no gesture is opened.
    doubleClick();
    EXPECT_EQ (events.of (hostIndex (row::lengthMs)), "");

    // Never made interactive: drags and double-clicks do nothing.
    ValueReadout display (context, row::lengthMs, "LENGTH");
    display.setBounds (0, 0, 120, 40);
    setNormalised (0.2f);
    events.clear();
    display.mouseDown (mouseEvent (display, pressAt, pressAt));
    display.mouseDrag (mouseEvent (display, pressAt + juce::Point<float> (0.0f, -100.0f), pressAt));
    display.mouseUp (mouseEvent (display, pressAt, pressAt, {}));
    display.mouseDoubleClick (mouseEvent (display, pressAt, pressAt, {}, 2));
    EXPECT_EQ (events.of (hostIndex (row::lengthMs)), "");
    // The value set before the events is untouched.
    EXPECT_FLOAT_EQ (normalised(), 0.2f);

    // A row the state does not hold: label, empty value, mouse ignored.
    ValueReadout orphan (context, numParameterSpecs, "NOTHING");
    orphan.setInteractive();
    orphan.mouseDown (mouseEvent (orphan, pressAt, pressAt));
    orphan.mouseDoubleClick (mouseEvent (orphan, pressAt, pressAt, {}, 2));
    orphan.mouseUp (mouseEvent (orphan, pressAt, pressAt, {}));
    EXPECT_EQ (orphan.getLabel(), juce::String ("NOTHING"));
    EXPECT_EQ (orphan.getValueText(), juce::String());
    // No gesture was ever begun.
    EXPECT_EQ (events.count ('B'), 0);
}

// Destroying a readout mid-drag must close the gesture it opened, so the host never sees a
// dangling begin.
TEST_F (ReadoutTest, DeletedMidDragEndsItsGesture)
{
    auto doomed = std::make_unique<ValueReadout> (context, row::gapMs, "GAP");
    doomed->setInteractive();
    doomed->mouseDown (mouseEvent (*doomed, pressAt, pressAt));
    doomed->mouseDrag (mouseEvent (*doomed, pressAt + juce::Point<float> (0.0f, -30.0f), pressAt));
    // Destruction alone must emit the closing E.
    doomed.reset();
    EXPECT_EQ (events.of (hostIndex (row::gapMs)), "BVE");
}

// The readout presents itself as static text: no value interface and no press action.
TEST_F (ReadoutTest, AccessibleAsALabel)
{
    auto handler = readout.createAccessibilityHandler();
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::label);
    EXPECT_EQ (handler->getValueInterface(), nullptr);
    // invoke returns false because no press action is registered.
    EXPECT_FALSE (handler->getActions().invoke (juce::AccessibilityActionType::press));
}
