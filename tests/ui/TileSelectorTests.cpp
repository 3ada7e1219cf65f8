/*
 * Tests TileSelector on the ControlFixture's processor and parameters. The tests cover grid
 * geometry from label count, columns and size, hit tests that treat gaps and edges as misses, and
 * labels taken from the parameter's choices. They also cover clicks that change the selection as
 * one undo step with balanced gestures, hover and cursor, and the accessibility value interface.
 * SetUp resets the shared theme and clears the undo history, so each test starts with no undo
 * steps.
 */
#include "ControlTestSupport.h"
#include "TestTheme.h"
#include "TileSelector.h"

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::test;

namespace
{
struct TileSelectorTest : ControlFixture
{
    void SetUp() override
    {
        resetTheme();
        processor.undoManager.clearUndoHistory();
    }

    // Copies the parameter state before reading the undo descriptions; the undo steps expected in
    // the click test are read this way.
    juce::StringArray undoSteps()
    {
        processor.parameters.copyState();
        return processor.undoManager.getUndoDescriptions();
    }
};

// Makes n captions "T0" to "Tn-1"; only the count matters for the geometry.
juce::StringArray captions (int n)
{
    juce::StringArray labels;
    for (int i = 0; i < n; ++i)
        labels.add ("T" + juce::String (i));
    return labels;
}
}

// Tiles are separated by 6 px gaps. For 8 tiles in 4 columns of 400 x 100: width (400 - 3 * 6) / 4
// = 95.5 and height (100 - 6) / 2 = 47, so tile 3 is at x = 3 * 101.5 = 304.5 and the second row
// at y = 53.
TEST_F (TileSelectorTest, GridGeometry)
{
    struct Case
    {
        int labels, columns, width, height;
        int tile;
        juce::Rectangle<float> bounds;
    };

    // Two 6 px gaps leave 88 px for three tiles.
    const auto third = (100.0f - 12.0f) / 3.0f;   // 29.33 px
    const Case cases[] = {
        // Eight in four columns: two rows of four.
        { 8, 4, 400, 100, 0, { 0.0f, 0.0f, 95.5f, 47.0f } },
        { 8, 4, 400, 100, 3, { 304.5f, 0.0f, 95.5f, 47.0f } },
        { 8, 4, 400, 100, 7, { 304.5f, 53.0f, 95.5f, 47.0f } },
        // Seven in four columns: the short last row stays left-aligned.
        { 7, 4, 400, 100, 6, { 203.0f, 53.0f, 95.5f, 47.0f } },
        { 3, 3, 100, 30, 0, { 0.0f, 0.0f, third, 30.0f } },
        { 3, 3, 100, 30, 2, { 2.0f * (third + 6.0f), 0.0f, third, 30.0f } },
        // Columns of 0 or 1 are one column.
        { 3, 0, 100, 102, 1, { 0.0f, 36.0f, 100.0f, 30.0f } },
        { 3, 1, 100, 102, 2, { 0.0f, 72.0f, 100.0f, 30.0f } },
        { 3, -5, 100, 102, 2, { 0.0f, 72.0f, 100.0f, 30.0f } },
    };

    for (const auto& c : cases)
    {
        TileSelector s (context, row::reverbType, c.columns);
        s.setLabels (captions (c.labels));
        s.setSize (c.width, c.height);
        const auto b = s.tileBounds (c.tile);
        const auto text = juce::String (c.labels) + " in " + juce::String (c.columns) + " columns, tile " + juce::String (c.tile);
        EXPECT_NEAR (b.getX(), c.bounds.getX(), 1.0e-4f) << text;
        EXPECT_NEAR (b.getY(), c.bounds.getY(), 1.0e-4f) << text;
        EXPECT_NEAR (b.getWidth(), c.bounds.getWidth(), 1.0e-4f) << text;
        EXPECT_NEAR (b.getHeight(), c.bounds.getHeight(), 1.0e-4f) << text;
    }
}

// Tiles are half-open: a tile's left and top edges hit, while its right and bottom edges fall in
// the gap or outside.
TEST_F (TileSelectorTest, HitTest)
{
    TileSelector s (context, row::reverbType, 4);
    s.setSize (400, 100);   // tiles 95.5 x 47, gaps at 95.5..101.5 and 47..53

    struct Case
    {
        float x, y;
        int tile;
    };

    // With 8 default choices in 4 columns, (50, 53) is tile 4, the first of the second row; x =
    // 400 and y = 100 lie outside.
    const Case cases[] = {
        { 0.0f, 0.0f, 0 },     { 95.4f, 46.9f, 0 },   { 95.5f, 10.0f, -1 }, { 101.4f, 10.0f, -1 },
        { 101.5f, 10.0f, 1 },  { 50.0f, 47.0f, -1 },  { 50.0f, 53.0f, 4 },  { 399.9f, 99.9f, 7 },
        { 400.0f, 50.0f, -1 }, { -0.1f, 10.0f, -1 },  { 10.0f, 100.0f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (s.tileAt ({ c.x, c.y }), c.tile) << c.x << ", " << c.y;

    // Without labels nothing is hit.
    s.setLabels ({});
    EXPECT_EQ (s.tileAt ({ 10.0f, 10.0f }), -1);
}

// With no setLabels call, the labels are the parameter's choice names in capitals.
TEST_F (TileSelectorTest, LabelsAreTheChoicesUpperCased)
{
    TileSelector s (context, row::reverbType, 4);
    EXPECT_EQ (s.labels, juce::StringArray ({ "ROOM", "CHAMBER", "HALL", "PLATE", "CATHEDRAL", "BLOOM", "SHIMMER", "ECHO BACK" }));
    TileSelector tail (context, row::tailMode, 3);
    EXPECT_EQ (tail.labels, juce::StringArray ({ "OFF", "SHORT", "LONG" }));
}

// Each case starts from Hall with an empty undo history and an open "Before" transaction, so a
// click that changes nothing can be seen to leave that transaction in place.
TEST_F (TileSelectorTest, ClickSelectsAnotherTileAsOneUndoStep)
{
    struct Case
    {
        float x, y;
        int selected;   // reverb type after the click; "Hall" (2) is the start
        int gestureCount;
    };

    const Case cases[] = {
        { 10.0f, 10.0f, 0, 1 },    // ROOM
        { 350.0f, 80.0f, 7, 1 },   // ECHO BACK
        { 250.0f, 20.0f, 2, 0 },   // the selected tile
        { 98.0f, 20.0f, 2, 0 },    // a gap
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        setPlain (row::reverbType, 2.0f);
        processor.parameters.copyState();
        processor.undoManager.clearUndoHistory();
        processor.undoManager.beginNewTransaction ("Before");
        const auto before = gestures.begins;

        TileSelector s (context, row::reverbType, 4);
        s.setSize (400, 100);
        // Selection happens on mouseDown; the mouseUp only has to keep the gesture balanced.
        s.mouseDown (mouseAt (s, c.x, c.y));
        s.mouseUp (mouseAt (s, c.x, c.y));

        EXPECT_EQ (s.currentIndex(), c.selected);
        // A changed selection begins exactly one gesture, and a click on the current tile or in a
        // gap begins none.
        EXPECT_EQ (gestures.begins - before, c.gestureCount);
        // The one undo step is named after the parameter, "Reverb Type".
        EXPECT_EQ (undoSteps(), c.gestureCount > 0 ? juce::StringArray ("Reverb Type") : juce::StringArray());
        if (c.gestureCount == 0)
        {
            EXPECT_EQ (processor.undoManager.getCurrentTransactionName(), "Before");
        }
        EXPECT_TRUE (gestures.balanced());
    }

    // Any button selects, and without labels every click is ignored.
    TileSelector s (context, row::reverbType, 4);
    s.setSize (400, 100);
    // (10, 60) is tile 4; a right click selects it like a left click.
    s.mouseDown (mouseAt (s, 10.0f, 60.0f, rightButton));
    EXPECT_EQ (s.currentIndex(), 4);
    s.setLabels ({});
    s.mouseDown (mouseAt (s, 10.0f, 10.0f));
    EXPECT_EQ (s.currentIndex(), 4);
}

// Hover follows tileAt: over a tile it shows a pointing hand, and in a gap the index is -1 with
// the normal cursor.
TEST_F (TileSelectorTest, HoverAndCursor)
{
    TileSelector s (context, row::reverbType, 4);
    s.setSize (400, 100);

    s.mouseMove (mouseAt (s, 120.0f, 10.0f, {}));
    EXPECT_EQ (s.hoverIndex, 1);
    EXPECT_EQ (s.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    s.mouseMove (mouseAt (s, 98.0f, 10.0f, {}));
    EXPECT_EQ (s.hoverIndex, -1);
    EXPECT_EQ (s.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    s.mouseMove (mouseAt (s, 10.0f, 60.0f, {}));
    // Leaving the component clears the hover even though the last position was over a tile.
    s.mouseExit (mouseAt (s, 10.0f, 60.0f, {}));
    EXPECT_EQ (s.hoverIndex, -1);
}

TEST_F (TileSelectorTest, AccessibleTitleValueAndChoice)
{
    TileSelector s (context, row::reverbType, 4);
    auto handler = s.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    auto* value = handler->getValueInterface();
    ASSERT_NE (value, nullptr);

    // Read as a screen reader reads it.
    EXPECT_EQ (handler->getTitle(), "Reverb Type");
    s.setTooltip ("The space the swell grows in.");
    EXPECT_EQ (handler->getTitle(), "The space the swell grows in.");
    // The default reverb type is index 3, PLATE.
    EXPECT_EQ (value->getCurrentValueAsString(), "PLATE");   // the default
    EXPECT_FALSE (value->isReadOnly());
    // Eight choices give a range up to 7 in steps of 1.
    EXPECT_EQ (value->getRange().getMaximumValue(), 7.0);
    EXPECT_EQ (value->getRange().getInterval(), 1.0);

    // A choice by index or by caption is the click's undoable change; anything else is ignored.
    processor.undoManager.beginNewTransaction ("Before");
    // An index set through the accessibility value makes the same undoable change as a click.
    value->setValue (6.0);
    EXPECT_EQ (s.currentIndex(), 6);
    EXPECT_EQ (processor.undoManager.getCurrentTransactionName(), "Reverb Type");
    // Captions match regardless of case.
    value->setValueAsString ("plate");
    EXPECT_EQ (value->getCurrentValueAsString(), "PLATE");
    for (const auto* nonsense : { "Garage", "" })
        value->setValueAsString (nonsense);
    // Indexes outside 0 to 7 are ignored, as are unknown captions, so PLATE stays.
    value->setValue (99.0);
    value->setValue (-1.0);
    EXPECT_EQ (s.currentIndex(), 3);
    // Only the two real changes began gestures: the index 6 choice and the caption choice.
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_TRUE (gestures.balanced());

    // A value outside the captions lights no tile and reads as nothing.
    s.setLabels ({ "A", "B" });
    EXPECT_TRUE (value->getCurrentValueAsString().isEmpty());
}
