/*
 * Shows the choices of one choice parameter as a grid of tiles, laid out row by row in a fixed
 * number of columns, and writes the tile picked back to the parameter. Mouse clicks and the screen
 * reader's value interface both end in choose. choose names an undo transaction after the
 * parameter row and then sets the index as one complete gesture. The parameter attachment repaints
 * and raises a value-changed accessibility event on each change, so painting and the reader read
 * the index straight from the parameter. Hover is the only state kept here, and it affects drawing
 * alone.
 */
#include "TileSelector.h"

#include "AccentScope.h"
#include "ChoiceIndex.h"
#include "Painters.h"
#include "TextStyles.h"
#include "UIContext.h"

#include <cmath>

namespace vesperon::ui
{
namespace
{
constexpr float gap = 6.0f;

juce::Colour token (ColourToken t) { return ThemeManager::instance().colour (t); }

// A screen reader reads the selected caption and may pick another tile by index or
// by caption; either is the same undoable change as a click.
class TileValue : public juce::AccessibilityValueInterface
{
public:
    explicit TileValue (TileSelector& s) : selector (s) {}

    // Without an attachment choose does nothing, so the reader is told the value cannot be
    // changed.
    bool isReadOnly() const override { return selector.attachment == nullptr; }
    double getCurrentValue() const override { return selector.currentIndex(); }
    juce::String getCurrentValueAsString() const override { return selector.labels[selector.currentIndex()]; }
    // Anything past the tiles, NaN and the infinities included, chooses none.
    void setValue (double value) override
    {
        // Example with four tiles: 2.6 rounds to 3 and is chosen, while 99 is clamped to 4 and -5
        // to -1, both of which choose rejects.
        if (std::isfinite (value))
            selector.choose (juce::roundToInt (juce::jlimit (-1.0, static_cast<double> (selector.labels.size()), value)));
    }

    void setValueAsString (const juce::String& caption) override
    {
        // Captions built by the constructor are upper-case, so the match ignores case as well as
        // the spaces around what the reader sends.
        for (int i = 0; i < selector.labels.size(); ++i)
            if (selector.labels[i].equalsIgnoreCase (caption.trim()))
                selector.choose (i);
    }

    AccessibleValueRange getRange() const override
    {
        // One step per tile, from 0 to the last index; with no tiles the range collapses to 0..0
        // rather than going negative.
        return { { 0.0, static_cast<double> (juce::jmax (selector.labels.size() - 1, 0)) }, 1.0 };
    }

private:
    TileSelector& selector;
};

class TileHandler : public juce::AccessibilityHandler
{
public:
    explicit TileHandler (TileSelector& s)
        : juce::AccessibilityHandler (s, juce::AccessibilityRole::comboBox, {}, { std::make_unique<TileValue> (s) }),
          selector (s)
    {
    }

    juce::String getTitle() const override
    {
        // A tooltip set on the selector wins over the parameter's display name, and a row outside
        // the table gives an empty title.
        if (selector.getTooltip().isNotEmpty())
            return selector.getTooltip();

        return selector.row >= 0 && selector.row < numParameterSpecs ? juce::String (getParameterSpec (selector.row).name)
                                                                     : juce::String();
    }

private:
    TileSelector& selector;
};
}

// Column counts below 2 become 1, so tileBounds never divides by zero. The captions are the choice
// list in upper case, and the attachment gets no undo manager because choose names the transaction
// itself.
TileSelector::TileSelector (UIContext& ctx, int parameterRow, int columnCount)
    : AnimatedComponent (ctx.animation), context (&ctx), row (parameterRow), columns (columnCount < 2 ? 1 : columnCount)
{
    if (row >= 0 && row < numParameterSpecs)
    {
        const auto& spec = getParameterSpec (row);
        parameter = ctx.parameters.getParameter (spec.id);

        for (const auto& choice : getChoiceList (spec.choiceList))
            labels.add (choice.toUpperCase());
    }

    if (parameter != nullptr)
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float) {
                repaint();
                if (auto* handler = getAccessibilityHandler())
                    handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
            },
            nullptr);
}

TileSelector::~TileSelector()
{
    labels.clear();
    attachment.reset();
}

void TileSelector::setLabels (juce::StringArray newLabels)
{
    labels = std::move (newLabels);
    repaint();
}

juce::Rectangle<float> TileSelector::tileBounds (int i) const
{
    const auto n = labels.size();
    // Rows round up. Example: 300 by 60 pixels, 3 columns and 5 tiles give 2 rows, a tile width of
    // (300 − 12) / 3 = 96 and a height of (60 − 6) / 2 = 27, so tile 4 sits in column 1, row 1 at
    // (102, 33).
    const auto rows = (n + columns - 1) / columns;
    const auto c = static_cast<float> (columns);
    const auto tw = (static_cast<float> (getWidth()) - (c - 1.0f) * gap) / c;
    const auto th = (static_cast<float> (getHeight()) - static_cast<float> (rows - 1) * gap) / static_cast<float> (juce::jmax (rows, 1));
    return { (tw + gap) * static_cast<float> (i % columns), (th + gap) * static_cast<float> (i / columns), tw, th };
}

int TileSelector::tileAt (juce::Point<float> position) const
{
    for (int i = 0; i < labels.size(); ++i)
        if (tileBounds (i).contains (position))
            return i;

    return -1;
}

int TileSelector::currentIndex() const
{
    return parameter != nullptr ? currentChoiceIndex (*parameter) : 0;
}

void TileSelector::choose (int index)
{
    // A click in a gap gives -1 from tileAt and stops here. Picking the tile already selected also
    // stops, so no transaction is named for a change that would not happen.
    if (index < 0 || index >= labels.size() || attachment == nullptr || index == currentIndex())
        return;

    context->beginUndoTransaction (row);
    attachment->setValueAsCompleteGesture (static_cast<float> (index));
}

void TileSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto i = tileAt (e.position);

    if (i == hoverIndex)
        return;

    hoverIndex = i;
    setMouseCursor (i >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void TileSelector::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

void TileSelector::mouseDown (const juce::MouseEvent& e)
{
    choose (tileAt (e.position));
}

std::unique_ptr<juce::AccessibilityHandler> TileSelector::createAccessibilityHandler()
{
    return std::make_unique<TileHandler> (*this);
}

void TileSelector::paint (juce::Graphics& g)
{
    const AccentScope accent (this);
    const auto selected = currentIndex();

    for (int i = 0; i < labels.size(); ++i)
    {
        const auto tile = tileBounds (i);
        paintGlassPanel (g, tile, 5.0f);

        if (i == selected)
        {
            // Three halos are drawn from widest to narrowest: k = 3, 2, 1 grows the rectangle by
            // 4.5, 3 and 1.5 pixels at alpha of about 0.023, 0.035 and 0.07, so the overlaps make
            // the glow strongest at the tile edge.
            for (int k = 3; k >= 1; --k)
            {
                const auto e = 1.5f * static_cast<float> (k);
                g.setColour (themeColour (ColourToken::accent500, 0.07f / static_cast<float> (k)));
                g.fillRoundedRectangle (tile.expanded (e), 5.0f + e);
            }

            g.setColour (themeColour (ColourToken::accent500, 0.42f));
            g.fillRoundedRectangle (tile.reduced (1.5f), 4.0f);
            g.setColour (token (ColourToken::accent400));
            g.drawRoundedRectangle (tile.reduced (1.0f), 5.0f, 1.4f);
        }
        else if (i == hoverIndex)
        {
            g.setColour (themeColour (ColourToken::glassHover, 0.9f));
            g.fillRoundedRectangle (tile.reduced (1.5f), 4.0f);
        }

        g.setColour (token (i == selected ? ColourToken::textPrimary : ColourToken::textSecondary));
        // The text is inset 6 pixels on each side, and its width is held at zero or more for tiles
        // narrower than 12 pixels.
        drawTrackedText (g, labels[i], { tile.getX() + 6.0f, tile.getY(), juce::jmax (tile.getWidth() - 12.0f, 0.0f), tile.getHeight() },
                         TextStyleId::control, juce::Justification::centred);
    }
}
}
