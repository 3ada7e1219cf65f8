/*
 * Tests how DropZone answers the pointer: which handle a point hits, how dragging the length bar,
 * curve ring and gap diamond changes its parameter, how the curve chip cycles on a click, how the
 * swell body starts a clip drag, and what double clicks, hover and closing do. Each test publishes
 * a hand-made render through giveResult so that layout and hitTest see it. It then calls
 * mouseDown, mouseDrag and mouseUp on the component directly, using events built by dragAt or
 * mouseAt. Results are read back from plain parameter values, the gestures counter, the undo
 * manager and the outlet that records clip drags.
 */
#include "DragButton.h"
#include "DropZone.h"
#include "DropZoneFixture.h"

using namespace vesperon;
using namespace vesperon::test;
using namespace vesperon::ui;
using namespace vesperon::ui::v2;

namespace
{
// Fixture whose zone sees every render the fixture publishes. Its outlet collects whatever clip
// drags and failure alerts the zone sends out.
struct HandleTest : EditorFixture
{
    RecordingOutlet outlet;
    // Declared after outlet, so outlet exists when it is built and is still alive when it is torn
    // down. The swell-body test reads the zone's drags back from outlet.
    ScopedClipDragOutlet scopedOutlet { outlet };
    // Declared last, so the zone is destroyed before the outlet it drags into.
    DropZone zone { context, processor };

    void SetUp() override
    {
        EditorFixture::SetUp();
        // At this size the drop line sits at x = 597.28 and a 1 s swell spans 220 px, the numbers
        // the drag expectations below are worked from.
        zone.setSize (968, 226);
    }

    // A 1 s swell at 120 BPM: 220 pixels per second, the swell from x = 377.28 to the drop line.
    void oneSecondSwell() { giveResult (48000, 48000, 4800, 1); }

    // Recomputed on each call, so it always reflects the latest published render and parameters.
    DropZone::Layout layout() const { return zone.computeLayout(); }

    // The parameter state has written the row's value into its tree, where the undo
    // history records it.
    bool stored (int r)
    {
        // Polls until the tree child with the row's id holds a value within 1e-4 of the row's
        // plain value. A void property means the state has not written the row yet.
        return pumpUntil ([this, r]
        {
            const auto v = processor.parameters.state.getChildWithProperty ("id", getParameterSpec (r).id).getProperty ("value");
            return ! v.isVoid() && std::abs (static_cast<float> (v) - plain (r)) < 1.0e-4f;
        });
    }
    // The left end of the swell. The hit-test cases put the length bar from here to just under 10
    // px to the right.
    juce::Point<float> lengthBarPoint() const { return { layout().swellStart(), layout().centreY() }; }
    // Four pixels below the content, on the gap diamond (the "diamond" hit-test case).
    juce::Point<float> gapPoint() const { return { zone.gapX (layout()), layout().bottom() + 4.0f }; }

    // Every event carries at as its down position, so the zone measures each drag from the press
    // point rather than from the previous event.
    void press (juce::Point<float> at, std::initializer_list<juce::Point<float>> moves, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        zone.mouseDown (dragAt (zone, at, at, mods));

        for (const auto m : moves)
            zone.mouseDrag (dragAt (zone, at + m, at, mods));

        // Released with no modifiers at the last move's offset. With no moves this is a still
        // click at the press point.
        zone.mouseUp (dragAt (zone, at + (moves.size() > 0 ? *(moves.end() - 1) : juce::Point<float>()), at, {}));
    }
};
} // namespace

TEST_F (HandleTest, HitTestFindsTheFirstZoneThatMatches)
{
    // Before any render, even a point in the middle of the content hits nothing.
    EXPECT_EQ (zone.hitTest (juce::Point<float> (500.0f, 120.0f)), DropZone::none) << "no render";

    struct Case
    {
        const char* what;
        int swellSamples;
        int curve;
        float shape, gapMs;
        std::function<juce::Point<float> (const DropZone&, const DropZone::Layout&)> point;
        DropZone::Zone zone;
    };

    // Shared by the cases that place their point relative to the ring centre.
    const auto ring = [] (const DropZone& z, const DropZone::Layout& l) { return z.ringCentre (l); };

    // The point offsets bound each handle. The ring hits 11.5 px right and 11.9 px down from its
    // centre, and the chip starts by 12.5 px. The diamond box still hits 11 px up and left but not
    // 11 px right. The overlapping cases give the order the zone tries its handles: ring and chip
    // first, then diamond, then length bar, then swell body. With a 16 s swell, 104 px right of
    // the ring lands on the swell body rather than the chip.
    const Case cases[] = {
        { "ring centre", 48000, 0, 50.0f, 0.0f, ring, DropZone::curveRing },
        { "ring edge", 48000, 0, 50.0f, 0.0f, [&] (auto& z, auto& l) { return ring (z, l).translated (0.0f, 11.9f); }, DropZone::curveRing },
        { "chip", 48000, 0, 50.0f, 0.0f, [&] (auto& z, auto& l) { return ring (z, l).translated (40.0f, 0.0f); }, DropZone::curveChip },
        { "chip's right edge", 768000, 0, 50.0f, 0.0f, [&] (auto& z, auto& l) { return ring (z, l).translated (104.0f, 0.0f); }, DropZone::swellBody },
        { "just right of the ring: chip", 48000, 0, 50.0f, 0.0f, [&] (auto& z, auto& l) { return ring (z, l).translated (12.5f, 0.0f); }, DropZone::curveChip },
        { "just inside the ring", 48000, 0, 50.0f, 0.0f, [&] (auto& z, auto& l) { return ring (z, l).translated (11.5f, 0.0f); }, DropZone::curveRing },
        { "length bar", 48000, 0, 50.0f, 0.0f, [] (auto&, auto& l) { return juce::Point<float> (l.swellStart() + 9.5f, 60.0f); }, DropZone::lengthBar },
        { "swell body", 48000, 0, 50.0f, 0.0f, [] (auto&, auto& l) { return juce::Point<float> (l.swellStart() + 10.5f, 60.0f); }, DropZone::swellBody },
        { "right of the drop line", 48000, 0, 50.0f, 0.0f, [] (auto&, auto& l) { return juce::Point<float> (l.dropX + 5.0f, 60.0f); }, DropZone::none },
        { "above the content", 48000, 0, 50.0f, 0.0f, [] (auto&, auto& l) { return juce::Point<float> (l.dropX - 50.0f, 39.0f); }, DropZone::none },
        { "diamond", 48000, 0, 50.0f, 12.5f, [] (auto& z, auto& l) { return juce::Point<float> (z.gapX (l), l.bottom() + 4.0f); }, DropZone::gapDiamond },
        { "diamond box's top left", 48000, 0, 50.0f, 12.5f, [] (auto& z, auto& l) { return juce::Point<float> (z.gapX (l) - 11.0f, l.bottom() - 8.0f); }, DropZone::gapDiamond },
        { "diamond over swell body", 48000, 0, 50.0f, 12.5f, [] (auto& z, auto& l) { return juce::Point<float> (z.gapX (l), l.bottom() - 4.0f); }, DropZone::gapDiamond },
        { "diamond box's right edge", 48000, 0, 50.0f, 12.5f, [] (auto& z, auto& l) { return juce::Point<float> (z.gapX (l) + 11.0f, l.bottom() + 4.0f); }, DropZone::none },
        // A short swell puts the diamond on the length bar, and the ring on it too.
        { "diamond over length bar", 6000, 0, 50.0f, 100.0f, [] (auto&, auto& l) { return juce::Point<float> (l.swellStart() + 3.0f, l.bottom() - 2.0f); }, DropZone::gapDiamond },
        { "length bar beside the ring", 6000, 0, 50.0f, 0.0f, [] (auto&, auto& l) { return juce::Point<float> (l.swellStart() + 9.0f, l.top + 120.0f); }, DropZone::lengthBar },
        { "ring over length bar", 6000, 0, 50.0f, 0.0f, [&] (auto& z, auto& l) { return ring (z, l).translated (-8.0f, 0.0f); }, DropZone::curveRing },
        // A flat curve drops the ring to the baseline, so its chip lies over the diamond.
        { "chip over diamond", 48000, 2, 100.0f, 12.5f, [] (auto& z, auto& l) { return juce::Point<float> (z.gapX (l), l.bottom() - 2.0f); }, DropZone::curveChip },
    };

    // Each case publishes under a new render id. A new id counts as a change even when the samples
    // are the same, as the view-hash test shows.
    int id = 1;

    // Curve, shape and gap are set before giveResult so that its publish carries them into the
    // layout the point is computed from.
    for (const auto& c : cases)
    {
        setPlain (row::curve, static_cast<float> (c.curve));
        setPlain (row::shape, c.shape);
        setPlain (row::gapMs, c.gapMs);
        giveResult (c.swellSamples, 48000, 0, id++);
        const auto l = zone.computeLayout();
        EXPECT_EQ (zone.hitTest (c.point (zone, l)), c.zone) << c.what;
    }
}

TEST_F (HandleTest, EachHandleDragChangesItsParameter)
{
    struct Case
    {
        const char* what;
        std::function<void (HandleTest&)> setup;
        std::function<juce::Point<float> (HandleTest&)> at;
        juce::Point<float> move;
        bool shift;
        int row;
        float expected;
    };

    // Length mode 1 takes the length in milliseconds. Mode 0 with sync step 3 is half a bar, 1 s
    // at 120 BPM, so both start from a 1 s swell.
    const auto time = [] (HandleTest& t) { t.setPlain (row::lengthMode, 1.0f); t.setPlain (row::lengthMs, 1000.0f); };
    const auto sync = [] (HandleTest& t) { t.setPlain (row::lengthMode, 0.0f); t.setPlain (row::lengthSync, 3.0f); };
    const auto bar = [] (HandleTest& t) { return t.lengthBarPoint(); };
    const auto ringAt = [] (HandleTest& t) { return t.zone.ringCentre (t.layout()); };
    const auto gap = [] (HandleTest& t) { return t.gapPoint(); };
    const auto shape = [] (float v) { return [v] (HandleTest& t) { t.setPlain (row::shape, v); }; };
    const auto gapOf = [] (float v) { return [v] (HandleTest& t) { t.setPlain (row::gapMs, v); }; };

    // At 220 px per second, 22 px to the right is 0.1 s shorter (1000 to 900 ms). Shift moves a
    // fifth as far (980 ms), and vertical motion is ignored: -110 px is +500 ms. The 1 px Shift
    // drag is about 0.9 ms, too small to send. In sync mode -220 px doubles the length to a bar
    // (step 4) and +110 halves it to a quarter (step 2), while +30 px leaves step 3. The ring
    // moves half a shape unit per pixel and the diamond about 4.5 ms per pixel, each clamped to
    // its range.
    const Case cases[] = {
        { "22 px right shortens by 100 ms", time, bar, { 22.0f, 0.0f }, false, row::lengthMs, 900.0f },
        { "with Shift by 20 ms", time, bar, { 22.0f, 0.0f }, true, row::lengthMs, 980.0f },
        { "left lengthens", time, bar, { -110.0f, 5.0f }, false, row::lengthMs, 1500.0f },
        { "never below 100 ms", time, bar, { 400.0f, 0.0f }, false, row::lengthMs, 100.0f },
        { "never above 8000 ms", time, bar, { -2500.0f, 0.0f }, false, row::lengthMs, 8000.0f },
        { "1 ms or less is not sent", time, bar, { 1.0f, 0.0f }, true, row::lengthMs, 1000.0f },
        { "sync: twice as long is a bar", sync, bar, { -220.0f, 0.0f }, false, row::lengthSync, 4.0f },
        { "sync: half as long is a quarter", sync, bar, { 110.0f, 0.0f }, false, row::lengthSync, 2.0f },
        { "sync: a little change stays", sync, bar, { 30.0f, 0.0f }, false, row::lengthSync, 3.0f },
        { "sync: far left is four bars", sync, bar, { -3000.0f, 0.0f }, false, row::lengthSync, 6.0f },
        { "ring down raises shape by 10", shape (50.0f), ringAt, { 0.0f, 20.0f }, false, row::shape, 60.0f },
        { "with Shift by 2", shape (50.0f), ringAt, { 0.0f, 20.0f }, true, row::shape, 52.0f },
        { "ring up", shape (50.0f), ringAt, { 3.0f, -40.0f }, false, row::shape, 30.0f },
        { "shape stays in 0..100", shape (90.0f), ringAt, { 0.0f, 100.0f }, false, row::shape, 100.0f },
        { "left raises the gap", gapOf (0.0f), gap, { -11.0f, 0.0f }, false, row::gapMs, 50.0f },
        { "with Shift", gapOf (0.0f), gap, { -11.0f, 0.0f }, true, row::gapMs, 10.0f },
        { "gap at most 100 ms", gapOf (0.0f), gap, { -200.0f, 0.0f }, false, row::gapMs, 100.0f },
        { "overlap at most 50 ms", gapOf (0.0f), gap, { 200.0f, 0.0f }, false, row::gapMs, -50.0f },
    };

    for (const auto& c : cases)
    {
        // Republishes the 1 s render so every case starts at 220 px per second.
        oneSecondSwell();
        c.setup (*this);
        const auto mods = c.shift ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)
                                  : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // A half-way drag and then the full one. The expected value follows the total offset only,
        // so the intermediate step must not add to it.
        press (c.at (*this), { c.move * 0.5f, c.move }, mods);
        EXPECT_NEAR (plain (c.row), c.expected, 0.01f) << c.what;
        // Every gesture the drag began has been ended.
        EXPECT_TRUE (gestures.balanced()) << c.what;
    }
}

TEST_F (HandleTest, TheCurveChipCyclesOnAStillClick)
{
    oneSecondSwell();
    // Taken while the curve is 0 and reused below, after the four clicks have cycled it back to 0.
    const auto chip = zone.curveChipBounds (layout()).getCentre();

    for (const float expected : { 1.0f, 2.0f, 3.0f, 0.0f })
    {
        // Bounds are recomputed on each pass because they come from the layout after the previous
        // change.
        press (zone.curveChipBounds (layout()).getCentre(), {});
        EXPECT_EQ (plain (row::curve), expected);
    }

    // Moved more than 2 pixels before the release: no change.
    press (chip, { { 2.0f, 2.0f } });
    EXPECT_EQ (plain (row::curve), 0.0f);
    // A 2 px move along one axis still counts as a click, while (2, 2) is about 2.83 px and does
    // not. So this click cycles 0 to 1.
    press (chip, { { 2.0f, 0.0f } });
    EXPECT_EQ (plain (row::curve), 1.0f);
    EXPECT_TRUE (gestures.balanced());
}

TEST_F (HandleTest, TheSwellBodyDragsTheClipOutPastThreePixels)
{
    oneSecondSwell();
    // Inside the 1 s swell, 40 px left of the drop line and clear of the handles.
    const juce::Point<float> body (layout().dropX - 40.0f, 60.0f);

    // Neither event is more than 3 px from the press point, so no clip drag starts.
    press (body, { { 3.0f, 0.0f }, { 0.0f, -3.0f } });
    EXPECT_TRUE (outlet.drags.isEmpty());

    // Three moves, two of them beyond 3 px, still offer the file only once.
    press (body, { { 2.0f, 0.0f }, { 4.0f, 0.0f }, { 30.0f, 0.0f } });
    ASSERT_EQ (outlet.drags.size(), 1);
    EXPECT_TRUE (outlet.drags[0].endsWith (" swell.wav")) << outlet.drags[0];

    // Published so that the zone's view carries drag mode. The next drag then offers the swell
    // together with the phrase.
    processor.setDragMode (true);
    publish();
    press (body, { { 0.0f, 4.0f } });
    ASSERT_EQ (outlet.drags.size(), 2);
    EXPECT_TRUE (outlet.drags[1].endsWith (" swell+phrase.wav")) << outlet.drags[1];
    EXPECT_TRUE (outlet.failures.isEmpty());
}

TEST_F (HandleTest, WithoutARenderNoHandleWorks)
{
    // Length mode set to milliseconds so that the check below can expect lengthMs to stay at 1000.
    setPlain (row::lengthMode, 1.0f);
    // With no render, the layout comes from the parameters alone.
    const auto l = layout();

    // Length bar, ring, diamond and swell body, where each would sit if a render existed.
    for (const auto p : { juce::Point<float> (l.swellStart(), l.centreY()), zone.ringCentre (l), juce::Point<float> (zone.gapX (l), l.bottom() + 4.0f),
                          juce::Point<float> (l.dropX - 20.0f, 60.0f) })
    {
        zone.mouseMove (mouseAt (zone, p.x, p.y, {}));
        press (p, { { -30.0f, 30.0f } });
        doubleClick (zone, p.x, p.y);
    }

    // No hover, drag or double click opened a gesture, started the preview or offered a file.
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_NEAR (plain (row::lengthMs), 1000.0f, 0.01f);
    EXPECT_FALSE (processor.previewStartRequested.load());
    EXPECT_TRUE (outlet.drags.isEmpty());

    // No handle is left hot by the hovers above.
    for (const auto z : { DropZone::lengthBar, DropZone::curveRing, DropZone::gapDiamond, DropZone::swellBody })
        EXPECT_FALSE (zone.isZoneHot (z));
}

TEST_F (HandleTest, DoubleClicks)
{
    oneSecondSwell();
    setPlain (row::gapMs, 40.0f);
    // Waits until the tree holds 40, so that the write is not recorded after the history is
    // cleared.
    ASSERT_TRUE (stored (row::gapMs));
    processor.undoManager.clearUndoHistory();

    // The framework's order: the gap back to 0 as one undo step "Gap", never a nested gesture.
    doubleClick (zone, gapPoint().x, gapPoint().y);
    EXPECT_EQ (plain (row::gapMs), 0.0f);
    EXPECT_TRUE (gestures.balanced());
    EXPECT_FALSE (processor.previewStartRequested.load());
    // The reset must arrive as one undo step named "Gap", and undoing it brings back 40.
    ASSERT_TRUE (waitForUndoStep ("Gap"));
    processor.undoManager.undo();
    EXPECT_NEAR (plain (row::gapMs), 40.0f, 0.01f);

    // The double-click arriving while the second press is still down: the reset lands
    // in the gesture that press opened.
    setPlain (row::gapMs, 25.0f);
    // The second press carries a click count of 2, and the double click is delivered before that
    // press is released.
    const auto at = gapPoint();
    zone.mouseDown (mouseAt (zone, at.x, at.y));
    zone.mouseUp (mouseAt (zone, at.x, at.y));
    zone.mouseDown (mouseAt (zone, at.x, at.y, juce::ModifierKeys::leftButtonModifier, 2));
    zone.mouseDoubleClick (mouseAt (zone, at.x, at.y, juce::ModifierKeys::leftButtonModifier, 2));
    zone.mouseUp (mouseAt (zone, at.x, at.y, {}, 2));
    EXPECT_EQ (plain (row::gapMs), 0.0f);
    EXPECT_TRUE (gestures.balanced());

    // Anywhere else it plays the preview.
    const auto l = layout();

    // The ring, the swell body, and a point above the content at the top right.
    for (const auto p : { zone.ringCentre (l), juce::Point<float> (l.dropX - 30.0f, 60.0f), juce::Point<float> (900.0f, 30.0f) })
    {
        // Cleared each time, so that each point has to start the preview itself.
        processor.previewStartRequested.store (false);
        doubleClick (zone, p.x, p.y);
        EXPECT_TRUE (processor.previewStartRequested.load()) << p.toString();
    }

    EXPECT_TRUE (gestures.balanced());
}

TEST_F (HandleTest, EachDragIsOneUndoStepWithItsName)
{
    struct Case
    {
        const char* name;
        int row;
        std::function<juce::Point<float> (HandleTest&)> at;
        juce::Point<float> move;
    };

    const Case cases[] = {
        { "Length", row::lengthMs, [] (HandleTest& t) { return t.lengthBarPoint(); }, { 60.0f, 0.0f } },
        { "Curve", row::shape, [] (HandleTest& t) { return t.zone.ringCentre (t.layout()); }, { 0.0f, 30.0f } },
        { "Gap", row::gapMs, [] (HandleTest& t) { return t.gapPoint(); }, { -10.0f, 0.0f } },
    };

    oneSecondSwell();
    // Millisecond mode, so the length drag changes lengthMs rather than the sync step.
    setPlain (row::lengthMode, 1.0f);
    setPlain (row::lengthMs, 1000.0f);

    for (const auto& c : cases)
    {
        const float before = plain (c.row);
        // Both rows must be in the tree before the history is cleared, so that no earlier write
        // lands in the step under test.
        ASSERT_TRUE (stored (row::lengthMode) && stored (c.row));
        processor.undoManager.clearUndoHistory();

        // Several steps, each recorded by the parameter state before the next.
        const auto at = c.at (*this);
        zone.mouseDown (dragAt (zone, at, at));

        // Four quarter-way drags, each waited on until the tree stores it. Several recorded
        // changes must still merge into one undo step.
        for (int i = 1; i <= 4; ++i)
        {
            zone.mouseDrag (dragAt (zone, at + c.move * (static_cast<float> (i) / 4.0f), at));
            ASSERT_TRUE (stored (c.row)) << c.name << " " << i;
        }

        zone.mouseUp (dragAt (zone, at + c.move, at, {}));
        EXPECT_NE (plain (c.row), before) << c.name;
        ASSERT_TRUE (waitForUndoStep (c.name)) << c.name;

        // A single undo returns to the value before the drag and leaves nothing more to undo,
        // which proves the drag was one step.
        processor.undoManager.undo();
        EXPECT_NEAR (plain (c.row), before, 0.01f) << c.name;
        EXPECT_FALSE (processor.undoManager.canUndo()) << c.name;
        EXPECT_TRUE (gestures.balanced()) << c.name;
    }
}

TEST_F (HandleTest, HoverFollowsThePointerAndAHeldHandleStaysHot)
{
    oneSecondSwell();
    const auto bar = lengthBarPoint();
    // Settles anything pending, so that the tick results below come from the hover alone.
    zone.animationTick (0.03);

    zone.mouseMove (mouseAt (zone, bar.x, bar.y, {}));
    EXPECT_TRUE (zone.isZoneHot (DropZone::lengthBar));
    EXPECT_EQ (zone.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    EXPECT_TRUE (zone.animationTick (0.03));   // the hover enters the view hash
    EXPECT_FALSE (zone.animationTick (0.03));

    const auto ring = zone.ringCentre (layout());
    // Moving to the ring moves the hot handle and switches the cursor to up-down.
    zone.mouseMove (mouseAt (zone, ring.x, ring.y, {}));
    EXPECT_TRUE (zone.isZoneHot (DropZone::curveRing));
    EXPECT_EQ (zone.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    // Pressed and dragged out of the component: still hot until the release.
    zone.mouseDown (mouseAt (zone, ring.x, ring.y));
    zone.mouseExit (mouseAt (zone, -10.0f, -10.0f, {}));
    EXPECT_TRUE (zone.isZoneHot (DropZone::curveRing));
    zone.mouseUp (mouseAt (zone, -10.0f, -10.0f, {}));
    // Only after the release does leaving the component clear the hot handle.
    zone.mouseExit (mouseAt (zone, -10.0f, -10.0f, {}));
    EXPECT_FALSE (zone.isZoneHot (DropZone::curveRing));
    EXPECT_TRUE (gestures.balanced());
}

TEST_F (HandleTest, ClosingMidDragEndsTheGesture)
{
    oneSecondSwell();
    // Held on the heap so that it can be destroyed while a drag is in progress.
    auto doomed = std::make_unique<DropZone> (context, processor);
    doomed->setSize (968, 226);
    const auto ring = doomed->ringCentre (doomed->computeLayout());
    doomed->mouseDown (mouseAt (*doomed, ring.x, ring.y));
    // A 10 px drag down on the ring opens a shape gesture, which is still open.
    doomed->mouseDrag (dragAt (*doomed, ring.translated (0.0f, 10.0f), ring));
    EXPECT_EQ (gestures.stillOpen(), 1);
    // Destroying the zone mid-drag must end the open gesture.
    doomed.reset();
    EXPECT_TRUE (gestures.balanced());
}
