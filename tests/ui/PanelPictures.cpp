// The space panel and the rack, with some modules on and a card mid-drag, in every
// skin at scale 1 and 2, written as PNGs beside the other controls' pictures.
#include "GestureSequence.h"
#include "PictureSupport.h"
#include "TestTheme.h"
#include "v2/Rack.h"
#include "v2/SpacePanel.h"

#include <gtest/gtest.h>

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::ui::v2;
using namespace vesperon::test;

namespace
{
struct PanelPictures : SequenceFixture
{
};
}

TEST_F (PanelPictures, SpaceAndRackInEverySkin)
{
    // The lower band of the editor's canvas, at the panels' design rectangles.
    Board board;
    board.setSize (1000, 346);
    SpacePanel space (context);
    Rack rack (context, processor);
    board.addAndMakeVisible (space);
    board.addAndMakeVisible (rack);
    space.setBounds (16, 8, 300, 330);
    rack.setBounds (326, 8, 658, 330);

    // TAPE LIFT, GRIT and GATE on, the tail SHORT, a few values away from their defaults.
    for (const auto r : { row::riserOn, row::satOn, row::gateOn })
        setPlain (r, 1.0f);
    setPlain (row::tailMode, 1.0f);
    setPlain (row::reverbType, 6.0f);
    setPlain (row::gatePattern, 0xb6d5);
    setPlain (row::satDrive, 80.0f);
    setPlain (row::width, 60.0f);
    setPlain (row::lowPass, 9000.0f);

    // FREEZE picked up by its grip and carried, half-way, over slot 5.
    auto& drift = *rack.getCard (6);
    const auto grip = juce::Point<float> (10.0f, 12.0f);
    const auto pressInRack = drift.getPosition() + grip.toInt();
    drift.mouseDown (mouseEvent (drift, grip, grip));
    const auto over = rack.slotBounds (5).getCentre() + juce::Point<int> (-60, -24);
    drift.mouseDrag (mouseEvent (drift, (over - drift.getPosition()).toFloat(), (pressInRack - drift.getPosition()).toFloat()));
    ASSERT_EQ (rack.getDraggedCard(), &drift);
    ASSERT_EQ (rack.getTargetSlot(), 5);

    // Switches slid, knobs turned to their values.
    advance (1.0);

    for (int skin = 0; skin < skinCount; ++skin)
    {
        currentSkin = skin;
        applySkin();
        const auto palette = skinPalette (skin);
        const auto& second = secondAccentColours();

        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto image = paintAtScale (board, scale);
            const auto name = juce::String ("panels-") + skinName (skin) + "-" + scaleName (scale);
            EXPECT_TRUE (savePicture (image, name)) << name;

            const auto at = [&] (juce::Component& c, float x, float y) { return pixelAt (image, scale, c.getPosition().toFloat() + juce::Point<float> (x, y)); };

            EXPECT_LT (colourDistance (pixelAt (image, scale, { 4.0f, 4.0f }), palette.canvas), 2) << name;
            // The "new" dots are in the primary accent even inside the second-accent panel.
            EXPECT_LT (colourDistance (at (space, 211.0f, 74.5f), palette.accent400), 12) << name;
            EXPECT_LT (colourDistance (at (space, 281.5f, 74.5f), palette.accent400), 12) << name;
            // The selected tile (SHIMMER) is lit in the second accent, ROOM is not.
            const auto tile = [&] (int i)
            {
                const auto t = space.reverbTypes.tileBounds (i);
                return at (space, 12.0f + t.getX() + 4.0f, 34.0f + t.getY() + 5.0f);
            };
            EXPECT_LT (colourDistance (tile (6), second.accent500), colourDistance (tile (0), second.accent500)) << name;
            // The target slot's outline, in the primary accent.
            const auto target = rack.slotBounds (5);
            EXPECT_LT (colourDistance (at (rack, static_cast<float> (target.getRight()) + 2.0f, static_cast<float> (target.getCentreY() + 40)),
                                       palette.accent400), 40)
                << name;
            // An active card's outline is accent, an inactive one's is not.
            const auto outline = [&] (RackCard& card) { return at (rack, static_cast<float> (card.getX()) + 1.5f, static_cast<float> (card.getY()) + 90.0f); };
            EXPECT_LT (colourDistance (outline (*rack.getCard (1)), palette.accent400), colourDistance (outline (*rack.getCard (2)), palette.accent400))
                << name;
        }
    }

    drift.mouseUp (mouseEvent (drift, (over - drift.getPosition()).toFloat(), (pressInRack - drift.getPosition()).toFloat(), {}));
    EXPECT_EQ (formatModuleOrder (processor.getModuleOrder()), juce::String ("riser,sat,sweep,mod,freeze,trem,gate"));
    resetTheme();
}
