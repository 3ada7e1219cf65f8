/*
 * Tests the rack in two layers: the free functions for slot geometry, pointer-to-slot lookup and
 * moving one module within an order, then a live Rack driven by synthetic mouse events. RackTest
 * builds a 658 x 330 Rack over the fixture's processor and drives cards through press, moveTo,
 * release and dragTo. These keep the press point in rack coordinates and re-express it in the
 * card's current coordinates on every event. Results are read back from the processor's module
 * order, its undo manager, an OrderWrites count of stored-order writes, and
 * cardsFollowTheProcessor. Tests that reset the order call refreshOrder after setModuleOrder so
 * the cards are laid out from the new order before dragging.
 */
#include "EffectNames.h"
#include "GestureSequence.h"
#include "v2/Rack.h"
#include "VesperonProcessor.h"

#include <gtest/gtest.h>

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::ui::v2;
using vesperon::test::mouseEvent;

namespace
{
// The module order after dropping module m's card on slot s (1..7), from the default
// order, in the stored text form.
const char* const movedFromDefault[numRenderModules][numRenderModules] = {
    { "riser,sat,sweep,mod,trem,gate,freeze", "sat,riser,sweep,mod,trem,gate,freeze", "sat,sweep,riser,mod,trem,gate,freeze", "sat,sweep,mod,riser,trem,gate,freeze", "sat,sweep,mod,trem,riser,gate,freeze", "sat,sweep,mod,trem,gate,riser,freeze", "sat,sweep,mod,trem,gate,freeze,riser" },
    { "sat,riser,sweep,mod,trem,gate,freeze", "riser,sat,sweep,mod,trem,gate,freeze", "riser,sweep,sat,mod,trem,gate,freeze", "riser,sweep,mod,sat,trem,gate,freeze", "riser,sweep,mod,trem,sat,gate,freeze", "riser,sweep,mod,trem,gate,sat,freeze", "riser,sweep,mod,trem,gate,freeze,sat" },
    { "sweep,riser,sat,mod,trem,gate,freeze", "riser,sweep,sat,mod,trem,gate,freeze", "riser,sat,sweep,mod,trem,gate,freeze", "riser,sat,mod,sweep,trem,gate,freeze", "riser,sat,mod,trem,sweep,gate,freeze", "riser,sat,mod,trem,gate,sweep,freeze", "riser,sat,mod,trem,gate,freeze,sweep" },
    { "mod,riser,sat,sweep,trem,gate,freeze", "riser,mod,sat,sweep,trem,gate,freeze", "riser,sat,mod,sweep,trem,gate,freeze", "riser,sat,sweep,mod,trem,gate,freeze", "riser,sat,sweep,trem,mod,gate,freeze", "riser,sat,sweep,trem,gate,mod,freeze", "riser,sat,sweep,trem,gate,freeze,mod" },
    { "trem,riser,sat,sweep,mod,gate,freeze", "riser,trem,sat,sweep,mod,gate,freeze", "riser,sat,trem,sweep,mod,gate,freeze", "riser,sat,sweep,trem,mod,gate,freeze", "riser,sat,sweep,mod,trem,gate,freeze", "riser,sat,sweep,mod,gate,trem,freeze", "riser,sat,sweep,mod,gate,freeze,trem" },
    { "gate,riser,sat,sweep,mod,trem,freeze", "riser,gate,sat,sweep,mod,trem,freeze", "riser,sat,gate,sweep,mod,trem,freeze", "riser,sat,sweep,gate,mod,trem,freeze", "riser,sat,sweep,mod,gate,trem,freeze", "riser,sat,sweep,mod,trem,gate,freeze", "riser,sat,sweep,mod,trem,freeze,gate" },
    { "freeze,riser,sat,sweep,mod,trem,gate", "riser,freeze,sat,sweep,mod,trem,gate", "riser,sat,freeze,sweep,mod,trem,gate", "riser,sat,sweep,freeze,mod,trem,gate", "riser,sat,sweep,mod,freeze,trem,gate", "riser,sat,sweep,mod,trem,freeze,gate", "riser,sat,sweep,mod,trem,gate,freeze" },
};

// Counts the writes of the stored module order: each one is what starts a render.
struct OrderWrites : juce::ValueTree::Listener
{
    // juce::ValueTree is a shared handle, so listening on this copy hears writes made through the
    // processor's own tree; the listener is removed in the destructor so the tree never calls into
    // a destroyed counter.
    explicit OrderWrites (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~OrderWrites() override { tree.removeListener (this); }
    // Only the "effectOrder" property counts; parameter writes to the same tree leave the count
    // unchanged, so a knob turn during a test does not look like a render.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { count += id == juce::Identifier ("effectOrder") ? 1 : 0; }
    juce::ValueTree tree;
    int count = 0;
};

// Each test gets a fresh rack over the fixture's processor, laid out at the rack's design size, so
// the slot rectangles match the numbers in RackLayout.
struct RackTest : test::SequenceFixture
{
    std::unique_ptr<Rack> rack;

    RackTest()
    {
        rack = std::make_unique<Rack> (context, processor);
        rack->setBounds (0, 0, 658, 330);
        // Starts every test with an empty undo history, so canUndo afterwards reports only what
        // the test's own drag or click did.
        processor.undoManager.clearUndoHistory();
    }

    // The index is the module number used by the order: 0 riser (TAPE LIFT), 1 sat (GRIT), 2
    // sweep, 3 mod, 4 trem, 5 gate, 6 freeze, matching the rows of movedFromDefault.
    RackCard& card (int effect) { return *rack->getCard (effect); }
    juce::String orderText() { return formatModuleOrder (processor.getModuleOrder()); }

    // The grip press of a card, in rack coordinates, and the events a real drag would
    // deliver: positions, and the press point, in the card's coordinates of the
    // moment (the card moves under the pointer).
    juce::Point<int> pressAt;

    // The default press point lies inside the grip. pressAt is stored before the press, from the
    // card's position at that moment, so later events can give the press point even after the card
    // has moved.
    void press (RackCard& c, juce::Point<int> inCard = { 10, 12 })
    {
        pressAt = c.getPosition() + inCard;
        c.mouseDown (mouseEvent (c, inCard.toFloat(), inCard.toFloat()));
    }

    void moveTo (RackCard& c, juce::Point<int> inRack)
    {
        // Both points are rebased on the card's position now, not at the press. Example: pressAt
        // (502, 46) with the card moved to (399, 92) gives the press point as (103, -46) in card
        // coordinates.
        c.mouseDrag (mouseEvent (c, (inRack - c.getPosition()).toFloat(), (pressAt - c.getPosition()).toFloat()));
    }

    void release (RackCard& c, juce::Point<int> inRack)
    {
        // Same rebasing as moveTo, so the drop position the card sees is the rack point given.
        c.mouseUp (mouseEvent (c, (inRack - c.getPosition()).toFloat(), (pressAt - c.getPosition()).toFloat(), {}));
    }

    // Four evenly spaced drags then a release at the target; the last step reaches the target
    // exactly.
    void dragTo (RackCard& c, juce::Point<int> inRack)
    {
        press (c);
        const auto from = pressAt;
        for (int step = 1; step <= 4; ++step)
            moveTo (c, from + (inRack - from) * step / 4);
        release (c, inRack);
    }

    juce::Point<int> slotCentre (int slot) { return rack->slotBounds (slot).getCentre(); }

    // Every card sits in the slot the processor's order gives it.
    ::testing::AssertionResult cardsFollowTheProcessor()
    {
        // Compares against the processor, not against an expected string, so it holds after any
        // order change, including an undo or a host preset.
        const auto held = processor.getModuleOrder();
        if (rack->getOrder() != held)
            return ::testing::AssertionFailure() << "rack shows " << formatModuleOrder (rack->getOrder()) << ", processor holds "
                                                 << formatModuleOrder (held);
        // Slot 0 belongs to the TAIL card whatever the module order is; the seven module cards
        // fill slots 1 to 7 in order.
        if (rack->getTailCard()->getBounds() != rack->slotBounds (0))
            return ::testing::AssertionFailure() << "TAIL card out of its slot";
        for (int i = 0; i < numRenderModules; ++i)
            if (card (held[static_cast<size_t> (i)]).getBounds() != rack->slotBounds (i + 1))
                return ::testing::AssertionFailure() << effectTitle (held[static_cast<size_t> (i)]) << " is not in slot " << i + 1;
        // A drop must also end the drag; a card still marked as dragged would keep its
        // pointer-driven bounds.
        if (rack->getDraggedCard() != nullptr)
            return ::testing::AssertionFailure() << "a card is still being dragged";
        return ::testing::AssertionSuccess();
    }
};
}

// Slots are 154 wide with a 6-pixel gap (12 + 154 + 6 = 172) and 140 high with a 6-pixel row gap
// (34 + 140 + 6 = 180); slot 0 is the TAIL slot.
TEST (RackLayout, SlotGeometry)
{
    // The 658 x 330 rack: 154 x 140 slots, columns at 12, 172, 332, 492, rows at 34 and 180.
    const juce::Rectangle<int> slots[] = { { 12, 34, 154, 140 },  { 172, 34, 154, 140 },  { 332, 34, 154, 140 },
                                           { 492, 34, 154, 140 }, { 12, 180, 154, 140 }, { 172, 180, 154, 140 },
                                           { 332, 180, 154, 140 }, { 492, 180, 154, 140 } };
    for (int s = 0; s < rackSlotCount; ++s)
        EXPECT_EQ (rackSlotBounds (658, 330, s), slots[s]) << s;

    // Another size: the divisions truncate.
    EXPECT_EQ (rackSlotBounds (500, 301, 7), juce::Rectangle<int> (12 + 3 * (114 + 6), 34 + 1 * (125 + 6), 114, 125));
}

// Each slot takes 3 pixels of every neighbouring gap, so a pointer in a gap still picks the nearer
// slot. Slot 1's left edge 172 becomes 169, slot 3's right edge 646 becomes exclusive 649, and the
// top 34 becomes 31. A hit on slot 0 still gives -1.
TEST (RackLayout, DropTargetFromThePointer)
{
    struct Case
    {
        juce::Point<int> p;
        int slot;
    };

    for (const auto& c : {
             Case { { 89, 104 }, -1 },   // the TAIL slot is never a target
             Case { { 168, 100 }, -1 },  // still the TAIL slot's side of the gap
             Case { { 169, 100 }, 1 },   // slot 1 grown by 3 pixels takes its side of the gap
             Case { { 249, 104 }, 1 },   Case { { 328, 100 }, 1 }, Case { { 329, 100 }, 2 },
             Case { { 645, 104 }, 3 },   Case { { 648, 104 }, 3 }, Case { { 649, 104 }, -1 },
             Case { { 200, 31 }, 1 },    Case { { 200, 30 }, -1 }, // under the title: nothing
             Case { { 200, 176 }, 1 },   Case { { 200, 177 }, 5 }, // the row gap is shared the same way
             Case { { 89, 250 }, 4 },    Case { { 200, 322 }, 5 }, Case { { 200, 323 }, -1 },
             Case { { 570, 250 }, 7 },   Case { { -5, 100 }, -1 }, Case { { 700, 100 }, -1 } })
    {
        // The lookup takes the rack's width and height, so these cases depend only on the 658 x
        // 330 geometry above, not on a live Rack.
        EXPECT_EQ (rackSlotAt (658, 330, c.p), c.slot) << c.p.toString();
    }
}

// The rule checked against the table: take the module out of its place and put it back in at index
// slot - 1, so dropping module m on slot m + 1 leaves the default order unchanged.
TEST (RackLayout, EveryMoveOfOneCardIntoEverySlot)
{
    for (int m = 0; m < numRenderModules; ++m)
        for (int slot = 1; slot <= numRenderModules; ++slot)
            EXPECT_EQ (formatModuleOrder (moveModuleToSlot (defaultModuleOrder(), m, slot)), juce::String (movedFromDefault[m][slot - 1]))
                << moduleToken (m) << " to slot " << slot;

    // From another order the same rule holds: out of its place, in at slot - 1.
    const auto order = parseModuleOrder ("freeze,gate,trem,mod,sweep,sat,riser");
    // riser is last in this order; slot 1 puts it first and the rest shift right by one.
    EXPECT_EQ (formatModuleOrder (moveModuleToSlot (order, 0, 1)), juce::String ("riser,freeze,gate,trem,mod,sweep,sat"));
    EXPECT_EQ (formatModuleOrder (moveModuleToSlot (order, 6, 7)), juce::String ("gate,trem,mod,sweep,sat,riser,freeze"));
    // Slot 0 is the TAIL slot, so a move there leaves the order as it was.
    EXPECT_EQ (formatModuleOrder (moveModuleToSlot (order, 3, 0)), formatModuleOrder (order));
}

TEST_F (RackTest, DraggingEveryCardIntoEverySlot)
{
    for (int m = 0; m < numRenderModules; ++m)
    {
        for (int slot = 1; slot <= numRenderModules; ++slot)
        {
            // Each pair starts from the default order with the rack laid out from it and nothing
            // to undo, so one drag's result cannot leak into the next.
            processor.setModuleOrder (defaultModuleOrder());
            rack->refreshOrder();
            processor.undoManager.clearUndoHistory();

            dragTo (card (m), slotCentre (slot));

            // In the default order module m sits in slot m + 1, so only a drop elsewhere is a
            // move.
            const bool moved = slot != m + 1;
            EXPECT_EQ (orderText(), juce::String (movedFromDefault[m][slot - 1])) << effectTitle (m) << " to slot " << slot;
            // A drop that changes nothing must leave no undo step.
            EXPECT_EQ (processor.undoManager.canUndo(), moved) << effectTitle (m) << " to slot " << slot;
            EXPECT_TRUE (cardsFollowTheProcessor()) << effectTitle (m) << " to slot " << slot;
        }
    }
}

// GRIT is module 1, in slot 2 by default; landing on slot 5 takes index 4, and mod and trem each
// step one slot left.
TEST_F (RackTest, OneUndoStepRestoresTheOrder)
{
    // GRIT from slot 2 onto slot 5: the cards between move one slot left.
    dragTo (card (1), slotCentre (5));
    EXPECT_EQ (orderText(), juce::String ("riser,sweep,mod,trem,sat,gate,freeze"));
    EXPECT_EQ (processor.undoManager.getUndoDescription(), juce::String ("Effect order"));
    EXPECT_EQ (card (1).getBounds(), rack->slotBounds (5));
    // trem, module 4, was in slot 5 and now sits in slot 4.
    EXPECT_EQ (card (4).getBounds(), rack->slotBounds (4));

    // One undo step is enough to restore the whole order, and the history is empty afterwards.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_EQ (orderText(), formatModuleOrder (defaultModuleOrder()));
    // The undo changes only the processor's order; the cards are checked after the rack is told,
    // as the editor would tell it.
    rack->refreshOrder();  // as the editor does when it sees the order change
    EXPECT_TRUE (cardsFollowTheProcessor());
}

TEST_F (RackTest, DropsThatChangeNothing)
{
    struct Case
    {
        const char* name;
        juce::Point<int> at;
    };

    // Its own slot, the TAIL slot, under the title, outside the rack.
    for (const auto& c : { Case { "own slot", { 249, 104 } }, Case { "TAIL slot", { 89, 104 } }, Case { "title", { 300, 12 } },
                           Case { "outside", { 900, 500 } } })
    {
        dragTo (card (0), c.at);
        EXPECT_EQ (orderText(), formatModuleOrder (defaultModuleOrder())) << c.name;
        EXPECT_FALSE (processor.undoManager.canUndo()) << c.name;
        EXPECT_TRUE (cardsFollowTheProcessor()) << c.name;  // snapped back
    }

    // A click on the grip without a drag ends over the card's own slot.
    press (card (2));
    release (card (2), pressAt);
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_TRUE (cardsFollowTheProcessor());
}

TEST_F (RackTest, OnlyTheGripOfAModuleCardDrags)
{
    struct Case
    {
        int effect;
        juce::Point<int> pressInCard;
    };

    // Right of the grip, below it, and the TAIL card's corner.
    for (const auto& c : { Case { 3, { 22, 10 } }, Case { 3, { 10, 30 } }, Case { 3, { 80, 15 } }, Case { -1, { 10, 12 } } })
    {
        auto& dragged = c.effect < 0 ? *rack->getTailCard() : card (c.effect);
        const auto before = dragged.getBounds();
        press (dragged, c.pressInCard);
        // A press off the grip must not start a drag: the card keeps its bounds, no card is
        // dragged, and the release at slot 6 changes no order.
        moveTo (dragged, slotCentre (6));
        EXPECT_EQ (dragged.getBounds(), before) << c.effect;
        EXPECT_EQ (rack->getDraggedCard(), nullptr) << c.effect;
        release (dragged, slotCentre (6));
        EXPECT_EQ (orderText(), formatModuleOrder (defaultModuleOrder())) << c.effect;
    }

    EXPECT_TRUE (card (0).isOnGrip ({ 21.9f, 29.9f }));
    EXPECT_FALSE (rack->getTailCard()->isOnGrip ({ 5.0f, 5.0f }));
}

// While mod (slot 4) is carried across slots 2, 3, 5, 7 and 6, the test expects the card centred
// under the pointer and the target slot tracking it, with the renderer's order left at the
// default.
TEST_F (RackTest, TheRenderFollowsOnlyTheDrop)
{
    OrderWrites writes (processor.parameters.state);

    press (card (3));
    for (const auto slot : { 2, 3, 5, 7, 6 })
    {
        moveTo (card (3), slotCentre (slot));
        // The dragged card follows the pointer and the slot under it is outlined...
        EXPECT_EQ (card (3).getBounds().getCentre(), slotCentre (slot));
        EXPECT_EQ (rack->getTargetSlot(), slot);
        // ...while the order the renderer reads stays as it was.
        EXPECT_EQ (processor.makeRenderSettings().moduleOrder, defaultModuleOrder());
    }
    // No write of the stored order during the drag, so nothing starts a render until the drop.
    EXPECT_EQ (writes.count, 0);

    release (card (3), slotCentre (6));
    // Exactly one write on the drop: mod lands on slot 6, index 5, giving
    // riser,sat,sweep,trem,gate,mod,freeze, and the target slot goes back to -1.
    EXPECT_EQ (writes.count, 1);
    EXPECT_EQ (formatModuleOrder (processor.makeRenderSettings().moduleOrder), juce::String ("riser,sat,sweep,trem,gate,mod,freeze"));
    EXPECT_EQ (rack->getTargetSlot(), -1);
}

// A new order arrives while GRIT is being carried: a preset the rack is told about, one it is not
// told about, and an undo. The drop must apply to that new order, not to the order when the drag
// began.
TEST_F (RackTest, AnOrderArrivingMidDragIsTheOneDroppedInto)
{
    struct Case
    {
        const char* name;
        std::function<void (RackTest&)> arrive;
        bool editorRefreshes;
    };

    const Case cases[] = {
        { "a host preset, seen by the editor", [] (RackTest& t) { t.processor.setModuleOrder (parseModuleOrder ("freeze,gate,trem,mod,sweep,sat,riser")); }, true },
        { "a host preset the editor has not seen yet", [] (RackTest& t) { t.processor.setModuleOrder (parseModuleOrder ("freeze,gate,trem,mod,sweep,sat,riser")); }, false },
        { "undo from the keyboard", [] (RackTest& t) { t.processor.undoManager.undo(); }, true },
    };

    for (const auto& c : cases)
    {
        processor.setModuleOrder (defaultModuleOrder());
        rack->refreshOrder();
        processor.undoManager.clearUndoHistory();
        // Something to undo: TAPE LIFT moved to the end.
        dragTo (card (0), slotCentre (7));
        const auto dragBegan = processor.getModuleOrder();

        press (card (1));
        moveTo (card (1), slotCentre (3));
        c.arrive (*this);
        if (c.editorRefreshes)
        {
            rack->refreshOrder();
            // The other cards take the new order at once; the dragged one stays put.
            const auto held = processor.getModuleOrder();
            for (int i = 0; i < numRenderModules; ++i)
            {
                // Module 1 is the card being dragged; its bounds follow the pointer, so only the
                // other six are checked against their slots.
                if (held[static_cast<size_t> (i)] != 1)
                {
                    EXPECT_EQ (card (held[static_cast<size_t> (i)]).getBounds(), rack->slotBounds (i + 1)) << c.name;
                }
            }
            EXPECT_EQ (card (1).getBounds().getCentre(), slotCentre (3)) << c.name;
        }

        const auto arrived = processor.getModuleOrder();
        // Guards the case itself: if the arrival left the order unchanged, the check below could
        // not tell the two orders apart.
        EXPECT_NE (arrived, dragBegan) << c.name;
        moveTo (card (1), slotCentre (5));
        release (card (1), slotCentre (5));

        // The expected result is computed from the order that arrived, so a drop applied to the
        // order when the drag began would give a different text here.
        EXPECT_EQ (processor.getModuleOrder(), moveModuleToSlot (arrived, 1, 5)) << c.name;
        EXPECT_TRUE (cardsFollowTheProcessor()) << c.name;
    }
}

// Destroying the rack while a card and a knob are both mid-drag must finish the knob's host
// gesture and drop the card drag without writing an order.
TEST_F (RackTest, ClosingMidDragLeavesNothingHalfDone)
{
    OrderWrites writes (processor.parameters.state);

    // A card in the middle of its drag and, on another card, a knob in the middle of its.
    press (card (4));
    moveTo (card (4), slotCentre (2));
    // Card 2 is OPEN-UP, whose first knob, FROM, is tied to row::sweepFrom, the row whose events
    // are checked after the reset.
    auto& knob = *card (2).knobs[0];
    const juce::Point<float> at (30.0f, 50.0f);
    knob.mouseDown (mouseEvent (knob, at, at));
    knob.mouseDrag (mouseEvent (knob, at + juce::Point<float> (0.0f, -40.0f), at));

    rack.reset();

    // The test expects an empty events.balance and "BVE" for sweepFrom once the rack is destroyed,
    // so the knob's host gesture must not stay open.
    EXPECT_EQ (events.balance(), "");
    EXPECT_EQ (events.of (hostIndex (row::sweepFrom)), "BVE");
    EXPECT_EQ (writes.count, 0);
    EXPECT_EQ (orderText(), formatModuleOrder (defaultModuleOrder()));
}

TEST_F (RackTest, CardLayout)
{
    struct Case
    {
        int effect;
        juce::Rectangle<int> onSwitch, first, second;
    };

    // An empty rectangle marks a card with a single knob, whose second knob is then not looked up.
    const juce::Rectangle<int> none;
    // On a 154 x 140 card: the switch at the header's right, the knobs below it.
    for (const auto& c : { Case { 0, { 102, 6, 46, 20 }, { 6, 30, 71, 104 }, { 77, 30, 71, 104 } },
                           Case { 4, { 102, 6, 46, 20 }, { 6, 30, 71, 104 }, { 77, 30, 71, 104 } },
                           Case { 6, { 102, 6, 46, 20 }, { 6, 30, 142, 104 }, none } })
    {
        auto& k = card (c.effect);
        EXPECT_EQ (k.getBounds().getWidth(), 154);
        EXPECT_EQ (k.onSwitch->getBounds(), c.onSwitch) << k.title;
        EXPECT_EQ (k.knobs[0]->getBounds(), c.first) << k.title;
        if (! c.second.isEmpty())
        {
            EXPECT_EQ (k.knobs[1]->getBounds(), c.second) << k.title;
        }
    }

    auto& tail = *rack->getTailCard();
    // The TAIL card has no on switch; its OFF/SHORT/LONG selector takes the switch's role, and its
    // knob sits below the selector.
    EXPECT_EQ (tail.onSwitch, nullptr);
    EXPECT_EQ (tail.selector->getBounds(), juce::Rectangle<int> (8, 30, 138, 24));
    EXPECT_EQ (tail.knobs[0]->getBounds(), juce::Rectangle<int> (6, 56, 142, 78));

    auto& gate = card (5);
    // GATE has no knobs: its step pattern sits above its rate selector.
    EXPECT_TRUE (gate.knobs.isEmpty());
    EXPECT_EQ (gate.selector->getBounds(), juce::Rectangle<int> (8, 110, 138, 24));
    EXPECT_EQ (gate.gateSteps->getBounds(), juce::Rectangle<int> (8, 74, 138, 30));
}

TEST_F (RackTest, CardsTitlesSwitchesAndTexts)
{
    struct Case
    {
        int effect;
        const char* title;
        int switchRow;
        const char* switchTooltip;
        std::vector<const char*> knobLabels;
    };

    for (const auto& c : { Case { 0, "TAPE LIFT", row::riserOn, "Switch tape lift on or off.", { "DEPTH", "CURVE" } },
                           Case { 1, "GRIT", row::satOn, "Switch grit on or off.", { "DRIVE", "MIX" } },
                           Case { 2, "OPEN-UP", row::sweepOn, "Switch open-up on or off.", { "FROM", "CURVE" } },
                           Case { 3, "DRIFT", row::modOn, "Switch drift on or off.", { "RATE", "DEPTH" } },
                           Case { 4, "PULSE", row::tremOn, "Switch pulse on or off.", { "RATE", "DEPTH" } },
                           Case { 5, "GATE", row::gateOn, "Switch gate on or off.", {} },
                           Case { 6, "FREEZE", row::freezeOn, "Switch freeze on or off.", { "HOLD" } } })
    {
        auto& k = card (c.effect);
        EXPECT_EQ (k.title, juce::String (c.title));
        EXPECT_EQ (k.getTitle(), juce::String (c.title));
        EXPECT_EQ (k.switchParameter, c.switchRow);
        EXPECT_EQ (k.onSwitch->getText(), juce::String ("ON"));
        EXPECT_EQ (k.onSwitch->getTooltip(), juce::String (c.switchTooltip));
        // The tooltip is the card's description and must not be empty.
        EXPECT_EQ (k.getTooltip(), k.getDescription());
        EXPECT_TRUE (k.getTooltip().isNotEmpty());
        ASSERT_EQ (k.knobs.size(), static_cast<int> (c.knobLabels.size())) << c.title;
        for (size_t i = 0; i < c.knobLabels.size(); ++i)
            EXPECT_EQ (k.knobs[static_cast<int> (i)]->getLabel(), juce::String (c.knobLabels[i])) << c.title;
    }

    // The TAIL card carries the "accent" property "second", marking it for the second accent.
    EXPECT_EQ (rack->getTailCard()->getProperties()["accent"].toString(), juce::String ("second"));
    EXPECT_EQ (rack->getTailCard()->selector->labels, juce::StringArray ({ "OFF", "SHORT", "LONG" }));
    EXPECT_EQ (card (5).selector->labels, juce::StringArray ({ "1/8", "1/16", "1/32" }));
    EXPECT_EQ (rack->getPanelTitle(), juce::String ("RACK"));
}

// Turning a knob on a card that is off switches the card's module on inside the knob's own undo
// step, named after the card; a knob on a card already on moves only its own parameter.
TEST_F (RackTest, TouchingAKnobSwitchesItsModuleOn)
{
    const juce::Point<float> at (30.0f, 50.0f);
    const auto turn = [&at] (UlvakKnob& knob)
    {
        knob.mouseDown (mouseEvent (knob, at, at));
        knob.mouseDrag (mouseEvent (knob, at + juce::Point<float> (0.0f, -30.0f), at));
        knob.mouseUp (mouseEvent (knob, at, at, {}));
    };

    // An off TAPE LIFT: DEPTH switches "Pitch Riser" on, in a step named after the card.
    EXPECT_FALSE (card (0).isActive());
    turn (*card (0).knobs[0]);
    EXPECT_EQ (plain (row::riserOn), 1.0f);
    // The switch and the knob change share one transaction named after the card.
    EXPECT_EQ (transaction(), juce::String ("TAPE LIFT"));
    EXPECT_TRUE (card (0).isActive());

    // On already: only the knob's own parameter moves.
    events.clear();
    // CURVE on a card already on writes no riserOn event, and the step takes the parameter's own
    // name.
    turn (*card (0).knobs[1]);
    EXPECT_EQ (events.of (hostIndex (row::riserOn)), "");
    EXPECT_EQ (transaction(), juce::String ("Riser Curve"));

    // SMOOTH with the tail off sets it to SHORT in a step "Tail"; then only smoothness.
    auto& tail = *rack->getTailCard();
    EXPECT_FALSE (tail.isActive());
    turn (*tail.knobs[0]);
    // Tail mode 0 is OFF and 1 is SHORT, in the order of the selector's labels; the knob picks
    // SHORT, not LONG.
    EXPECT_EQ (plain (row::tailMode), 1.0f);
    EXPECT_EQ (transaction(), juce::String ("Tail"));
    setPlain (row::tailMode, 2.0f);
    // With the tail at LONG the knob leaves the mode alone.
    turn (*tail.knobs[0]);
    EXPECT_EQ (plain (row::tailMode), 2.0f);

    // The selectors never switch a module on.
    auto& rate = *card (5).selector;
    // Tile 2 of the gate rate is "1/32"; picking it sets the rate only, and gateOn stays at 0.
    rate.mouseDown (test::mouseAt (rate, rate.tileBounds (2).getCentreX(), rate.tileBounds (2).getCentreY()));
    EXPECT_EQ (plain (row::gateRate), 2.0f);
    EXPECT_EQ (plain (row::gateOn), 0.0f);
    EXPECT_EQ (events.balance(), "");
}

TEST_F (RackTest, AtRestNoFrameAsksForARepaint)
{
    // Once a knob has settled, the frames step nothing: a rack at rest repaints nothing.
    advance (1.0);
    std::vector<UlvakKnob*> knobs;
    for (auto* c : { rack->getTailCard(), &card (0), &card (1), &card (2), &card (3), &card (4), &card (5), &card (6) })
        for (auto* k : c->knobs)
            knobs.push_back (k);
    // The TAIL card's knob, two knobs on each of five cards and FREEZE's one knob make 12; GATE
    // adds none.
    ASSERT_EQ (knobs.size(), 12u);

    for (auto* k : knobs)
        EXPECT_FALSE (k->animationTick (1.0 / 60.0)) << k->getLabel();

    // A host change moves one knob, and only that one asks for frames.
    setPlain (row::satDrive, 90.0f);
    for (auto* k : knobs)
        EXPECT_EQ (k->animationTick (1.0 / 60.0), k == card (1).knobs[0]) << k->getLabel();
}
