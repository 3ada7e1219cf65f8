/*
 * Checks SpacePanel's layout, the parameter bindings and texts of its knobs, and the keyboard
 * order of its children. It uses the sequence fixture so each knob can be compared with the
 * processor parameter for its row. The constructor places the panel at 300 by 330. The layout test
 * then shrinks it to show the knob rows losing height down to zero without going negative.
 */
#include "GestureSequence.h"
#include "v2/SpacePanel.h"

#include <gtest/gtest.h>

using namespace vesperon;
using namespace vesperon::ui;
using namespace vesperon::ui::v2;

namespace
{
struct SpacePanelTest : test::SequenceFixture
{
    SpacePanel panel { context };
    SpacePanelTest() { panel.setBounds (16, 358, 300, 330); }
};
}

TEST_F (SpacePanelTest, Layout)
{
    // 12 px margins: 12 + 276 + 12 = 300, with the knobs in three 92 px columns at x = 12, 104 and
    // 196.
    EXPECT_EQ (panel.reverbTypes.getBounds(), juce::Rectangle<int> (12, 34, 276, 62));

    struct Case
    {
        UlvakKnob& knob;
        juce::Rectangle<int> bounds;
    };

    for (const auto& c : { Case { panel.reVerbKnob, { 12, 110, 92, 100 } }, Case { panel.widthKnob, { 104, 110, 92, 100 } },
                           Case { panel.levelKnob, { 196, 110, 92, 100 } }, Case { panel.highPassKnob, { 12, 220, 92, 100 } },
                           Case { panel.lowPassKnob, { 104, 220, 92, 100 } }, Case { panel.lowCutKnob, { 196, 220, 92, 100 } } })
        EXPECT_EQ (c.knob.getBounds(), c.bounds) << c.knob.getLabel();

    // Short panels: the rows share what is left, and run out without going negative.
    panel.setSize (300, 150);
    // 150 - 110 - 10 gap - 10 bottom margin leaves 20, or 10 per row, so the second row starts at
    // 110 + 10 + 10 = 130. At 120 tall the same sum is -10 and is clamped to 0.
    EXPECT_EQ (panel.reVerbKnob.getBounds(), juce::Rectangle<int> (12, 110, 92, 10));
    EXPECT_EQ (panel.lowCutKnob.getBounds(), juce::Rectangle<int> (196, 130, 92, 10));
    panel.setSize (300, 120);
    EXPECT_EQ (panel.reVerbKnob.getBounds(), juce::Rectangle<int> (12, 110, 92, 0));
    EXPECT_EQ (panel.lowCutKnob.getBounds().getHeight(), 0);
}

TEST_F (SpacePanelTest, ControlsTheirRowsAndTexts)
{
    struct Case
    {
        UlvakKnob& knob;
        int row;
        const char* label;
        const char* tooltipStart;
    };

    for (const auto& c : { Case { panel.reVerbKnob, row::reVerb, "RE-VERB", "A second wash" },
                           Case { panel.widthKnob, row::width, "WIDTH", "How wide" },
                           Case { panel.levelKnob, row::level, "LEVEL", "Level of the clips" },
                           Case { panel.highPassKnob, row::highPass, "HIGH PASS", "Takes the low end" },
                           Case { panel.lowPassKnob, row::lowPass, "LOW PASS", "Takes the top end" },
                           Case { panel.lowCutKnob, row::lowCut, "LOW CUT", "Low Cut: removes everything below 50" } })
    {
        // Each knob must hold the very parameter object for its row, and width is the only bipolar
        // knob.
        EXPECT_EQ (c.knob.getParameter(), &parameter (c.row)) << c.label;
        EXPECT_EQ (c.knob.getLabel(), juce::String (c.label));
        EXPECT_EQ (c.knob.getLayout(), 1) << c.label;
        EXPECT_TRUE (c.knob.getTooltip().startsWith (c.tooltipStart)) << c.label << ": " << c.knob.getTooltip();
        EXPECT_EQ (c.knob.isBipolar(), c.row == row::width) << c.label;
    }

    EXPECT_EQ (panel.reverbTypes.labels,
               juce::StringArray ({ "ROOM", "CHAMBER", "HALL", "PLATE", "CATHEDRAL", "BLOOM", "SHIMMER", "ECHO BACK" }));
    // Eight types in four columns form two rows within the 62 px grid.
    EXPECT_EQ (panel.reverbTypes.columns, 4);
    EXPECT_TRUE (panel.reverbTypes.getTooltip().startsWith ("Pick the space."));
    EXPECT_EQ (panel.getPanelTitle(), juce::String ("SPACE"));
    // This mark makes an AccentScope under the panel switch to the second accent ramp.
    EXPECT_EQ (panel.getProperties()["accent"].toString(), juce::String ("second"));

    // Children in the order a keyboard walks them.
    ASSERT_EQ (panel.getNumChildComponents(), 7);
    EXPECT_EQ (panel.getChildComponent (0), &panel.reverbTypes);
    // The type grid comes first and the low cut knob last.
    EXPECT_EQ (panel.getChildComponent (6), &panel.lowCutKnob);
}
