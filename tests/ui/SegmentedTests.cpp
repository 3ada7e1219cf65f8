/*
 * Drives a v2::Segmented row of labelled choices bound to a processor parameter. The tests cover
 * hit testing, clicks, drags, double clicks, hover and the animated highlight. Each test builds
 * the control on the shared fixture context, feeds it synthesized mouse events, then reads the
 * parameter, the gesture counters and the undo history. Values reach the history only when
 * flushToUndoHistory copies the parameter state. The tests therefore flush before clearing the
 * history and again after acting, so each expected undo step stands alone.
 */
#include "ControlTestSupport.h"
#include "TestTheme.h"
#include "v2/Segmented.h"

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::test;

namespace
{
// The seven labels of the length row; the double-click test expects its default to be index 3.
const juce::StringArray bars { "1/16", "1/8", "1/4", "1/2", "1", "2", "4" };
const juce::StringArray units { "BARS", "SEC" };

struct SegmentedTest : ControlFixture
{
    void SetUp() override
    {
        // Resets the shared theme and the undo history so that no step left by an earlier test is
        // counted.
        resetTheme();
        processor.undoManager.clearUndoHistory();
    }

    // What the parameter state's timer does between two user actions: it writes the
    // values into its tree, where the undo manager records them.
    void flushToUndoHistory() { processor.parameters.copyState(); }

    juce::StringArray undoSteps() const { return processor.undoManager.getUndoDescriptions(); }
};
}

TEST_F (SegmentedTest, SegmentUnderThePointer)
{
    struct Case
    {
        int width, labels;
        float x;
        int segment;
    };

    // 7 segments in 330 px are 47 px wide and start at x = 0.5.
    const Case cases[] = {
        { 330, 7, 0.0f, 0 },   { 330, 7, 47.0f, 0 },  { 330, 7, 48.0f, 1 },   { 330, 7, 235.0f, 4 },
        { 330, 7, 329.0f, 6 }, { 330, 7, 900.0f, 6 }, { 330, 7, -40.0f, 0 },  { 101, 2, 50.4f, 0 },
        { 101, 2, 50.6f, 1 },  { 101, 1, 90.0f, 0 },  { 0, 7, 3.0f, 2 },      { 0, 7, 30.0f, 6 },
    };

    // Two labels in 101 px split at 50.5, so 50.4 and 50.6 fall on either side. A zero-width row
    // still separates positions: 3 gives segment 2 and 30 clamps to the last. Positions outside
    // any row clamp to the first or last segment.
    for (const auto& c : cases)
    {
        juce::StringArray labels;
        for (int i = 0; i < c.labels; ++i)
            labels.add (juce::String (i));

        v2::Segmented s (context, row::lengthSync, labels);
        s.setSize (c.width, 30);
        EXPECT_EQ (s.segmentAt (c.x), c.segment) << c.labels << " in " << c.width << " px at x = " << c.x;
    }
}

// A click selects the segment under the pointer and records exactly one named undo step and one
// gesture. Clicking the segment already selected must neither begin a gesture nor touch the
// history.
TEST_F (SegmentedTest, ClickSelectsOneUndoableChoice)
{
    struct Case
    {
        int row;
        const juce::StringArray& labels;
        int start;
        float x;
        int selected;
        const char* undoStep;   // empty when nothing may happen
    };

    const Case cases[] = {
        { row::lengthSync, bars, 3, 47.0f, 0, "Length" },
        { row::lengthSync, bars, 3, 48.0f, 1, "Length" },
        { row::lengthSync, bars, 0, 320.0f, 6, "Length" },
        { row::lengthSync, bars, 3, 160.0f, 3, "" },
        { row::lengthMode, units, 0, 300.0f, 1, "Length Mode" },
        { row::lengthMode, units, 1, 200.0f, 1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParameterSpec (c.row).id + juce::String (" x = ") + juce::String (c.x));
        setPlain (c.row, static_cast<float> (c.start));
        // The start value is flushed and the history cleared before the marker transaction opens,
        // so any step found afterwards came from the click, and "Before" stays current when
        // nothing changed.
        flushToUndoHistory();
        processor.undoManager.clearUndoHistory();
        processor.undoManager.beginNewTransaction ("Before");
        // The gesture counter persists across loop iterations, so the count is taken as a
        // difference.
        const auto gesturesBefore = gestures.begins;

        v2::Segmented s (context, c.row, c.labels);
        s.setSize (330, 30);
        s.mouseDown (mouseAt (s, c.x, 15.0f));
        s.mouseUp (mouseAt (s, c.x, 15.0f));
        flushToUndoHistory();

        EXPECT_EQ (s.currentIndex(), c.selected);
        EXPECT_EQ (plain (c.row), static_cast<float> (c.selected));
        const bool changes = juce::String (c.undoStep).isNotEmpty();
        EXPECT_EQ (gestures.begins - gesturesBefore, changes ? 1 : 0);
        EXPECT_EQ (undoSteps(), changes ? juce::StringArray (c.undoStep) : juce::StringArray());
        if (! changes)
        {
            EXPECT_EQ (processor.undoManager.getCurrentTransactionName(), "Before");
        }
        EXPECT_TRUE (gestures.balanced());
    }
}

// Dragging from segment 0 across the row in 8 px moves must begin one gesture and one undo step
// per segment entered, not one per mouse event.
TEST_F (SegmentedTest, DragAcrossTheRowIsOneStepPerSegmentEntered)
{
    setPlain (row::lengthSync, 0.0f);
    flushToUndoHistory();
    processor.undoManager.clearUndoHistory();
    v2::Segmented s (context, row::lengthSync, bars);
    s.setSize (330, 30);

    s.mouseDown (mouseAt (s, 10.0f, 15.0f));
    for (float x = 12.0f; x <= 330.0f; x += 8.0f)
    {
        s.mouseDrag (mouseAt (s, x, 15.0f, juce::ModifierKeys::leftButtonModifier, 1, true));
        // Flushing after every move, as the timer would between events, puts each segment change
        // into the history as it happens.
        flushToUndoHistory();
    }
    s.mouseUp (mouseAt (s, 330.0f, 15.0f));

    EXPECT_EQ (s.currentIndex(), 6);
    // Six, because x starts at 12 in segment 0 and passes 0.5 + 6 * 47 = 282.5, entering segments
    // 1 to 6 once each.
    EXPECT_EQ (gestures.begins, 6);
    EXPECT_EQ (undoSteps().size(), 6);
    EXPECT_TRUE (gestures.balanced());

    // With the right button held a drag does nothing.
    s.mouseDrag (mouseAt (s, 10.0f, 15.0f, rightButton, 1, true));
    EXPECT_EQ (s.currentIndex(), 6);
}

// A double click sets the parameter's default wherever it lands: x = 300 lies over segment 6 of
// the length row and segment 1 of the mode row, yet each expects its default.
TEST_F (SegmentedTest, DoubleClickSelectsTheDefault)
{
    struct Case
    {
        int row;
        const juce::StringArray& labels;
        float x;
        int defaultIndex;
    };

    for (const auto& c : { Case { row::lengthSync, bars, 300.0f, 3 }, Case { row::lengthMode, units, 300.0f, 0 } })
    {
        SCOPED_TRACE (getParameterSpec (c.row).id);
        v2::Segmented s (context, c.row, c.labels);
        s.setSize (330, 30);
        doubleClick (s, c.x, 15.0f);
        EXPECT_EQ (s.currentIndex(), c.defaultIndex);
        EXPECT_TRUE (gestures.balanced());
    }
}

TEST_F (SegmentedTest, RightClickWithoutAHostMenuSelects)
{
    v2::Segmented s (context, row::lengthSync, bars);
    s.setSize (330, 30);
    s.mouseDown (mouseAt (s, 10.0f, 15.0f, rightButton));
    // With no host menu, a right-button press at x = 10 falls through to selecting segment 0.
    EXPECT_EQ (s.currentIndex(), 0);
}

// The selected index jumps at once while slide.current eases toward slide.target over the time the
// fixture advances.
TEST_F (SegmentedTest, HighlightSlidesToTheNewValueWhoeverChangedIt)
{
    struct Case
    {
        int from, to;
    };

    for (const auto& c : { Case { 3, 6 }, Case { 3, 0 }, Case { 6, 5 } })
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        setPlain (row::lengthSync, static_cast<float> (c.from));
        v2::Segmented s (context, row::lengthSync, bars);
        EXPECT_FLOAT_EQ (s.slide.current, static_cast<float> (c.from));
        EXPECT_FALSE (s.slide.running);

        // The host's automation, as a click would be: the choice is there at once,
        // the highlight follows over the settle duration without overshooting.
        setPlain (row::lengthSync, static_cast<float> (c.to));
        EXPECT_EQ (s.currentIndex(), c.to);
        EXPECT_FLOAT_EQ (s.slide.target, static_cast<float> (c.to));

        auto last = s.slide.current;
        for (int frame = 0; frame < 20; ++frame)
        {
            advance (0.01);
            // Multiplying the step by the direction of travel makes any move away from the target
            // negative, so moved >= 0 rules out reversal and overshoot both ways.
            const auto moved = (s.slide.current - last) * static_cast<float> (c.to - c.from);
            EXPECT_GE (moved, 0.0f);
            last = s.slide.current;
        }
        // After 20 frames of 0.01 s, 0.2 s in all, the highlight has not arrived; a further 0.04
        // s, 0.24 s in total, must land it exactly.
        EXPECT_NE (s.slide.current, static_cast<float> (c.to));
        advance (0.04);
        EXPECT_FLOAT_EQ (s.slide.current, static_cast<float> (c.to));
        // Once the highlight has settled, a tick reports that no animation remains.
        EXPECT_FALSE (s.animationTick (0.02));
    }

    // A change mid-slide turns the highlight from where it is.
    v2::Segmented s (context, row::lengthSync, bars);
    setPlain (row::lengthSync, 0.0f);
    advance (0.1);
    const auto midway = s.slide.current;
    setPlain (row::lengthSync, 4.0f);
    // The new slide starts where the highlight was caught, not at the old target.
    EXPECT_FLOAT_EQ (s.slide.start, midway);
    advance (0.25);
    // 0.25 s after the restart, the highlight must have reached 4.
    EXPECT_FLOAT_EQ (s.slide.current, 4.0f);
}

TEST_F (SegmentedTest, HoverFollowsThePointer)
{
    v2::Segmented s (context, row::lengthSync, bars);
    s.setSize (330, 30);
    s.mouseMove (mouseAt (s, 100.0f, 10.0f, {}));
    // x = 100 lies in segment 2, which spans 94.5 to 141.5; leaving the control clears the hover
    // to -1.
    EXPECT_EQ (s.hoverIndex, 2);
    s.mouseExit (mouseAt (s, 400.0f, 10.0f, {}));
    EXPECT_EQ (s.hoverIndex, -1);
}
