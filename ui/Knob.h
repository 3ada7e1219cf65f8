#pragma once

#include "Animation.h"
#include "UIContext.h"

#include <functional>
#include <memory>
#include <optional>

namespace vesperon::ui
{
// The knob's angle for a normalised value, clockwise from 12 o'clock: 0 sits at
// -132 degrees and 1 at +132.
float knobAngle (float value);

// The editor's rotary control for one parameter: vertical drag (Shift for fine),
// the wheel, the arrow keys and a double-click to reset. Every edit goes through the
// parameter's attachment; the host sees one balanced gesture per edit whatever the
// mouse does.
class UlvakKnob : public AnimatedComponent,
                  public juce::SettableTooltipClient
{
public:
    UlvakKnob (UIContext& context, int row);
    ~UlvakKnob() override;

    // Called after a user edit (drag, double-click, wheel, keys); the rack cards use
    // it to switch their module on.
    std::function<void()> onUserChange;

    void setLabel (const juce::String& text);
    void setLabelAbove();
    void showLabelArea();
    void setBipolar();

    juce::String getValueText() const;
    float getNormalisedValue() const;
    juce::Rectangle<int> knobArea() const;

    const juce::String& getLabel() const noexcept { return label; }
    bool isBipolar() const noexcept { return bipolar; }
    bool isDragging() const noexcept { return dragging; }
    int getLayout() const noexcept { return layout; }
    float getDisplayValue() const noexcept { return displayValue.current; }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    bool animationTick (double dt) override;

    // Pixels of vertical drag that cover the whole travel, plain and with Shift held.
    static constexpr float pixelsPerTravel = 220.0f;
    static constexpr float finePixelsPerTravel = 900.0f;
    static constexpr float wheelSensitivity = 0.25f;
    static constexpr float keyStep = 0.02f;
    static constexpr float fineKeyStep = 0.002f;

    // A value set by a screen reader, the keys or the wheel: one complete gesture, or
    // part of the drag's gesture when one is open.
    void setNormalisedValue (float value);

private:
    void refreshValue();
    void endDrag (bool putPointerBack);
    void notifyUserChange();

    UIContext* context;
    int row;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::String label;
    juce::String valueText;
    bool labelAreaShown = true;
    int layout = 0;
    AnimatedValue hover, press, focus, displayValue;
    juce::Point<float> tilt;
    juce::Point<float> pressScreenPosition;
    float dragStartValue = 0.0f;
    bool dragging = false;
    bool bipolar = false;

    // The pointer that drives the drag, so its unbounded movement can be switched
    // off again even when the drag ends without a release.
    std::optional<juce::MouseInputSource> dragSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UlvakKnob)
};
}
