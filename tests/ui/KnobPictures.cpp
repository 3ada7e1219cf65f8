// Knobs and the value readout in every skin at scale 1 and 2, written as PNGs.
#include "GestureSequence.h"
#include "Knob.h"
#include "PictureSupport.h"
#include "TestTheme.h"
#include "ValueReadout.h"

#include <gtest/gtest.h>

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::test;

namespace
{
struct KnobPictures : SequenceFixture
{
};
}

TEST_F (KnobPictures, KnobsAndReadoutInEverySkin)
{
    Board board;
    board.setSize (760, 150);

    // Six knobs with their labels above, as the panels show them, in the states a user
    // sees: at rest, turned up, bipolar below the middle, hovered, dragged (with the
    // bubble) and focused; one with its label below, and the LENGTH readout.
    struct Shown
    {
        int row;
        const char* label;
        float value;
    };
    const Shown shown[] = { { row::reVerb, "RE-VERB", 0.0f }, { row::satDrive, "DRIVE", 0.75f }, { row::width, "WIDTH", 0.25f },
                            { row::level, "LEVEL", 0.6f },    { row::tremDepth, "DEPTH", 0.4f }, { row::modRate, "RATE", 0.9f } };

    juce::OwnedArray<UlvakKnob> knobs;
    for (int i = 0; i < 6; ++i)
    {
        auto* k = knobs.add (new UlvakKnob (context, shown[i].row));
        k->setLabel (shown[i].label);
        k->setLabelAbove();
        k->showLabelArea();
        k->setBounds (10 + i * 96, 24, 92, 100);
        parameter (shown[i].row).setValueNotifyingHost (shown[i].value);
        board.addAndMakeVisible (k);
    }
    knobs[2]->setBipolar();

    UlvakKnob below (context, row::freezeHold);
    below.setBounds (590, 24, 71, 110);
    board.addAndMakeVisible (below);

    ValueReadout length (context, row::lengthMs, "LENGTH");
    length.setInteractive();
    length.setBounds (672, 50, 80, 40);
    board.addAndMakeVisible (length);

    const juce::Point<float> centre (46.0f, 52.0f);
    knobs[3]->mouseEnter (mouseEvent (*knobs[3], centre, centre, {}));
    knobs[4]->mouseEnter (mouseEvent (*knobs[4], centre, centre, {}));
    knobs[4]->mouseDown (mouseEvent (*knobs[4], centre, centre));
    knobs[4]->mouseDrag (mouseEvent (*knobs[4], centre + juce::Point<float> (14.0f, -22.0f), centre));
    knobs[5]->focusGained (juce::Component::focusChangedDirectly);
    length.mouseEnter (mouseEvent (length, { 10.0f, 10.0f }, { 10.0f, 10.0f }, {}));

    for (auto* k : knobs)
        k->animationTick (1.0);
    below.animationTick (1.0);
    length.animationTick (1.0);

    for (int skin = 0; skin < skinCount; ++skin)
    {
        currentSkin = skin;
        applySkin();
        const auto palette = skinPalette (skin);

        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto image = paintAtScale (board, scale);
            const auto name = juce::String ("knobs-") + skinName (skin) + "-" + scaleName (scale);
            EXPECT_TRUE (savePicture (image, name)) << name;

            EXPECT_LT (colourDistance (pixelAt (image, scale, { 4.0f, 4.0f }), palette.canvas), 2) << name;

            // DRIVE at 0.75 is lit up to +66 degrees and dark past it; WIDTH, bipolar
            // at 0.25, is lit left of 12 o'clock only. At scale 1 the groove is under
            // two pixels wide, so lit means nearer the accent than the groove.
            const auto& theme = ThemeManager::instance();
            const auto groove = theme.isDaylight ? juce::Colour (0xffd4d2db) : theme.colour (ColourToken::bakeliteDeep);
            const auto lit = [&] (juce::Rectangle<int> square, float degrees)
            {
                const auto p = pixelAt (image, scale, onKnobArc (square, degrees));
                return colourDistance (p, palette.accent500) < colourDistance (p, groove);
            };
            const auto drive = knobs[1]->knobArea() + knobs[1]->getPosition();
            const auto width = knobs[2]->knobArea() + knobs[2]->getPosition();
            EXPECT_TRUE (lit (drive, 30.0f)) << name;
            EXPECT_FALSE (lit (drive, 110.0f)) << name;
            EXPECT_TRUE (lit (width, -40.0f)) << name;
            EXPECT_FALSE (lit (width, 40.0f)) << name;
        }
    }

    knobs[4]->mouseUp (mouseEvent (*knobs[4], centre, centre, {}));
    EXPECT_EQ (events.balance(), "");
    resetTheme();
}
