#pragma once

#include "Animation.h"
#include "UIContext.h"

#include <memory>

namespace vesperon::ui
{
// The short text shown for a parameter's current value under knobs and in readouts:
// choices as their list spells them, switches "ON"/"OFF", numbers in their unit.
juce::String formatParameterValue (int row, const juce::RangedAudioParameter& parameter);

// A number in decimal with exactly the given digits after the point (classic locale,
// correctly rounded; a negative value that rounds to zero keeps its sign).
juce::String formatFixed (double value, int decimals);

// A number rounded to a whole one, halves to even.
juce::String formatWhole (float value);

// The normalised value a vertical drag gives, as the knob and the readout turn it:
// the distance from the press in whole pixels (halves to even), upwards raising the
// start value by one whole range per pixelsPerRange (finePixelsPerRange with Shift),
// clamped to 0..1.
float verticalDragValue (const juce::MouseEvent& e, float startValue, float pixelsPerRange, float finePixelsPerRange);

// Two lines, a small label over a large value, bound to one parameter. Display only
// until made interactive; then it drags vertically and resets on a double-click.
class ValueReadout : public AnimatedComponent,
                     public juce::SettableTooltipClient
{
public:
    ValueReadout (UIContext& context, int row, const juce::String& label = {});
    ~ValueReadout() override;

    void setInteractive();
    bool isInteractive() const noexcept { return interactive; }

    void setLabel (const juce::String& text);
    void setValueText (const juce::String& text);
    const juce::String& getLabel() const noexcept { return label; }
    const juce::String& getValueText() const noexcept { return valueText; }
    bool isDragging() const noexcept { return dragging; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    bool animationTick (double dt) override;

    // Pixels of drag that cover the whole range, plain and with Shift held.
    static constexpr float pixelsPerRange = 200.0f;
    static constexpr float finePixelsPerRange = 800.0f;

private:
    void refreshValueText();
    void endDrag();

    int row;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::String label;
    juce::String valueText;
    juce::Justification justification { juce::Justification::centredLeft };
    AnimatedValue hover;
    bool interactive = false;
    bool dragging = false;
    float dragStartValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueReadout)
};
}
