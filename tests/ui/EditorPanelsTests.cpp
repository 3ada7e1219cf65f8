/*
 * Checks the editor's panels and its card rack. The panels must sit at their layout rectangles,
 * and the rack's cards must follow the processor's module order after a drop, an undo key and an
 * order set by the host. Destroying the editor during a card drag and a knob drag must leave the
 * module order at its default and every gesture closed. The fixture keeps a GestureSequence
 * recorder on the processor, and tick() runs one processor timer tick and then one editor sync.
 */
#include "EditorTestSupport.h"
#include "SequenceFixture.h"
#include "VesperonEditor.h"

#include <gtest/gtest.h>

using namespace vesperon;
using namespace vesperon::ui::v2;
using vesperon::test::mouseEvent;

namespace
{
struct EditorPanels : ::testing::Test
{
    test::ScratchUserFolders folders;
    VesperonProcessor processor;
    test::GestureSequence events { processor };
    std::unique_ptr<VesperonEditor> editor = std::make_unique<VesperonEditor> (processor);

    Rack& rack() { return *editor->getRack(); }
    juce::String orderText() { return formatModuleOrder (processor.getModuleOrder()); }

    // A grip press on a card and its drag to a slot, as a real pointer delivers it.
    void dragCard (int moduleId, int slot, bool release = true)
    {
        auto& card = *rack().getCard (moduleId);
        // Points are taken in the rack's coordinates and made relative to the card by subtracting
        // its position, so the drag aims at the slot's centre while its down point stays at the
        // grip.
        const juce::Point<int> grip (10, 12);
        const auto pressAt = card.getPosition() + grip;
        card.mouseDown (mouseEvent (card, grip.toFloat(), grip.toFloat()));
        const auto to = rack().slotBounds (slot).getCentre();
        card.mouseDrag (mouseEvent (card, (to - card.getPosition()).toFloat(), (pressAt - card.getPosition()).toFloat()));
        // Passing false leaves the drag open, as the test that closes the editor mid-drag needs.
        if (release)
            card.mouseUp (mouseEvent (card, (to - card.getPosition()).toFloat(), (pressAt - card.getPosition()).toFloat(), {}));
    }

    // One processor tick and one editor frame.
    void tick()
    {
        processor.timerCallback();
        editor->syncFromProcessor();
    }

    bool rackShowsTheProcessorsOrder()
    {
        const auto held = processor.getModuleOrder();
        // Slot 0 holds no module, so the module at order index i must be at slot i + 1; GRIT, at
        // index 1, sits in slot 2, the third.
        for (int i = 0; i < numRenderModules; ++i)
            if (rack().getCard (held[static_cast<size_t> (i)])->getBounds() != rack().slotBounds (i + 1))
                return false;
        // Matching bounds don't prove the rack's stored order, so that is compared as well.
        return rack().getOrder() == held;
    }

    bool undoKey() { return editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); }
};
}

TEST_F (EditorPanels, PlacedAtTheirDesignRectangles)
{
    ASSERT_NE (editor->getSpacePanel(), nullptr);
    ASSERT_NE (editor->getRack(), nullptr);
    EXPECT_EQ (editor->getSpacePanel()->getBounds(), editorLayout::spacePanel);
    EXPECT_EQ (editor->getRack()->getBounds(), editorLayout::rack);
    EXPECT_EQ (editor->getRack()->getParentComponent(), &editor->getCanvas());
    EXPECT_EQ (rack().getCard (1)->getBounds(), juce::Rectangle<int> (332, 34, 154, 140));  // GRIT, second module, third slot
}

TEST_F (EditorPanels, TheRackFollowsDropsUndoAndHostOrders)
{
    struct Case
    {
        const char* name;
        std::function<void (EditorPanels&)> after;
        const char* order;
    };

    const Case cases[] = {
        // GRIT onto slot 5, and nothing else.
        { "a drop", [] (EditorPanels&) {}, "riser,sweep,mod,trem,sat,gate,freeze" },
        // Ctrl+Z before the processor's next tick has published the drop.
        { "undo at once", [] (EditorPanels& t) { t.undoKey(); }, "riser,sat,sweep,mod,trem,gate,freeze" },
        // Ctrl+Z a tick later.
        { "undo after a tick", [] (EditorPanels& t) { t.tick(); t.undoKey(); }, "riser,sat,sweep,mod,trem,gate,freeze" },
        // A host preset that brings back the order the editor saw before the drop.
        { "the old order from the host", [] (EditorPanels& t) { t.processor.setModuleOrder (defaultModuleOrder()); },
          "riser,sat,sweep,mod,trem,gate,freeze" },
    };

    for (const auto& c : cases)
    {
        processor.setModuleOrder (defaultModuleOrder());
        tick();
        tick();
        // Each case starts from the default order with an empty history, so the undo key can only
        // undo this case's drop.
        processor.undoManager.clearUndoHistory();

        // Card 1 moves from index 1 to slot 5, which is index 4, giving
        // riser,sweep,mod,trem,sat,gate,freeze.
        dragCard (1, 5);
        c.after (*this);
        tick();

        EXPECT_EQ (orderText(), juce::String (c.order)) << c.name;
        EXPECT_TRUE (rackShowsTheProcessorsOrder()) << c.name << ": " << formatModuleOrder (rack().getOrder());
    }
}

TEST_F (EditorPanels, ClosedMidDragLeavesNothingHalfDone)
{
    dragCard (3, 6, false);
    auto& knob = editor->getSpacePanel()->levelKnob;
    const juce::Point<float> at (46.0f, 50.0f);
    knob.mouseDown (mouseEvent (knob, at, at));
    knob.mouseDrag (mouseEvent (knob, at + juce::Point<float> (0.0f, -30.0f), at));

    // The card drag is still unreleased and the knob still held, so the checks below require the
    // editor's destruction to close both without committing the drop.
    editor.reset();

    EXPECT_EQ (events.balance(), "");
    EXPECT_EQ (events.of (processor.parameters.getParameter ("level")->getParameterIndex()), "BVE");
    EXPECT_EQ (orderText(), formatModuleOrder (defaultModuleOrder()));
}
