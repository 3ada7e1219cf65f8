/*
 * Builds the SPACE panel: a reverb-type tile selector above two rows of three knobs. The
 * constructor labels every child, gives it a tooltip and adds it. resized stacks the tiles, a gap
 * and both knob rows, shrinking each to whatever height is left. paintOverChildren draws a
 * separator under the tiles and marker dots on tiles 6 and 7, computing the tile grid itself, so
 * the dots must be kept in step with how the tiles lay out.
 */
#include "SpacePanel.h"

#include "Painters.h"

namespace vesperon::ui::v2
{
SpacePanel::SpacePanel (UIContext& c)
    : Panel ("SPACE"),
      context (c),
      reverbTypes (c, row::reverbType, 4),
      reVerbKnob (c, row::reVerb),
      widthKnob (c, row::width),
      levelKnob (c, row::level),
      highPassKnob (c, row::highPass),
      lowPassKnob (c, row::lowPass),
      lowCutKnob (c, row::lowCut)
{
    getProperties().set ("accent", "second");

    // Choice order; the painted dots go on indices 6 and 7, the last two labels here.
    reverbTypes.setLabels ({ "ROOM", "CHAMBER", "HALL", "PLATE", "CATHEDRAL", "BLOOM", "SHIMMER", "ECHO BACK" });
    reverbTypes.setTooltip ("Pick the space. New in 1.1, marked with a dot: Shimmer climbs an octave as it swells; "
                            "Echo Back is tempo-synced echoes that build into the drop.");

    setUpKnob (reVerbKnob, "RE-VERB", "A second wash of the same space over the swell itself. With Tail on it rings on past the drop.");
    setUpKnob (widthKnob, "WIDTH", "How wide the swell is. The middle is as rendered.");
    widthKnob.setBipolar();
    setUpKnob (levelKnob, "LEVEL", "Level of the clips you drag out. At 0 dB the swell peaks at -6 dBFS.");
    setUpKnob (highPassKnob, "HIGH PASS", "Takes the low end out of the swell.");
    setUpKnob (lowPassKnob, "LOW PASS", "Takes the top end off the swell.");
    setUpKnob (lowCutKnob, "LOW CUT", {});
    lowCutKnob.setTooltip ("Low Cut: removes everything below 50, 100, 200, 400 or 600 Hz, so the swell stays out of the "
                           "kick and bass. Whichever is higher, this or High Pass, applies.");

    for (juce::Component* child : std::initializer_list<juce::Component*> { &reverbTypes, &reVerbKnob, &widthKnob, &levelKnob,
                                                                             &highPassKnob, &lowPassKnob, &lowCutKnob })
        addAndMakeVisible (child);
}

// The members go in reverse order: the knobs from the last to the first, then the
// tiles, then the panel.
SpacePanel::~SpacePanel() = default;

void SpacePanel::setUpKnob (UlvakKnob& knob, const juce::String& label, const juce::String& tooltip)
{
    knob.setLabel (label);
    knob.setLabelAbove();
    knob.showLabelArea();
    knob.setTooltip (tooltip);
}

void SpacePanel::resized()
{
    // Insets 12 px left and right, 34 at the top for the title and 10 at the bottom (44 in all),
    // clamped at 0 so a tiny panel gives no negative sizes.
    const auto cw = juce::jmax (getWidth() - 24, 0), ch = juce::jmax (getHeight() - 44, 0);
    const auto tilesHeight = juce::jmin (ch, 62);
    reverbTypes.setBounds (12, 34, cw, tilesHeight);

    auto y = 34 + tilesHeight;
    auto rest = ch - tilesHeight;
    const auto gap = juce::jmin (rest, 14);
    y += gap;
    rest -= gap;
    // The two rows split what is left after a 10 px row gap; e.g. height 300 gives ch 256, tiles
    // 62, rest 194, gap 14, rest 180, rowHeight 85.
    const auto rowHeight = (rest - 10) / 2;

    const auto layRow = [&] (std::initializer_list<UlvakKnob*> knobs)
    {
        // Clamped to the remaining height so the second row never runs past the content area when
        // space is short.
        const auto h = juce::jmin (rest, rowHeight);
        auto x = 12;
        auto remaining = cw;

        for (auto* knob : knobs)
        {
            // Each knob takes a third of the width, e.g. cw 300 gives 100 each; remaining stops
            // rounding from overrunning cw.
            const auto w = juce::jmin (remaining, cw / 3);
            knob->setBounds (x, y, w, juce::jmax (h, 0));
            x += w;
            remaining -= w;
        }

        y += h;
        rest -= h;
    };

    layRow ({ &reVerbKnob, &widthKnob, &levelKnob });
    const auto rowGap = juce::jmin (rest, 10);
    y += rowGap;
    rest -= rowGap;
    layRow ({ &highPassKnob, &lowPassKnob, &lowCutKnob });
}

void SpacePanel::paintOverChildren (juce::Graphics& g)
{
    // Outside any accent scope: the separator and the "new" dots are in the primary
    // accent, against the panel's second one.
    const auto tiles = reverbTypes.getBounds().toFloat();
    const auto sx = tiles.getX(), sy = tiles.getY(), sw = tiles.getWidth(), sh = tiles.getHeight();

    g.setColour (themeColour (ColourToken::edge, 0.8f));
    g.fillRect (juce::Rectangle<float> (sx + 8.0f, sy + sh + 8.0f, sw - 16.0f, 1.0f));

    // 18 is three 6 px gaps between four columns; 6 is the one gap between two rows.
    const auto tileWidth = (sw - 18.0f) / 4.0f, tileHeight = (sh - 6.0f) / 2.0f;

    for (const int i : { 6, 7 })
    {
        const auto left = sx + static_cast<float> (i % 4) * (tileWidth + 6.0f);
        const auto top = sy + static_cast<float> (i / 4) * (tileHeight + 6.0f);
        // The dot sits 9 px in from the tile's right edge and 4 px down; the 9 px halo, drawn 2 px
        // up and left, centres on the 5 px core.
        const auto dx = left + tileWidth - 9.0f, dy = top + 4.0f;

        g.setColour (themeColour (ColourToken::accent500, 0.35f));
        g.fillEllipse (dx - 2.0f, dy - 2.0f, 9.0f, 9.0f);
        g.setColour (ThemeManager::instance().colour (ColourToken::accent400));
        g.fillEllipse (dx, dy, 5.0f, 5.0f);
    }
}
}
