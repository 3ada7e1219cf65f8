#pragma once

#include "Animation.h"

#include <memory>

namespace vesperon::ui
{
struct UIContext;

// The choices of one choice parameter as a grid of glass tiles, the selected one lit
// in the accent. A click on another tile is one undoable change named after the
// parameter.
class TileSelector : public AnimatedComponent,
                     public juce::SettableTooltipClient
{
public:
    TileSelector (UIContext& context, int row, int columns);
    ~TileSelector() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Repaints come from parameter and hover changes, never from frames.
    bool animationTick (double) override { return false; }

    // Replaces the captions, and with them the number of tiles.
    void setLabels (juce::StringArray newLabels);

    juce::Rectangle<float> tileBounds (int index) const;
    int tileAt (juce::Point<float> position) const;
    int currentIndex() const;

    // One undoable change to the tile's choice; nothing for the selected tile or none.
    void choose (int index);

    UIContext* context;
    const int row;
    const int columns;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::StringArray labels;
    int hoverIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TileSelector)
};
}
