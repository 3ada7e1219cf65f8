#pragma once

#include "Animation.h"

#include <functional>
#include <memory>

namespace vesperon::ui
{
struct UIContext;

// The editor's push and toggle button, in a glass-key look or a sliding-switch look.
// A bound button follows one bool parameter: its clicks are undoable parameter
// gestures, a double-click resets the parameter and a right-click offers the host's
// parameter menu.
class GlassButton : public AnimatedComponent,
                    public juce::SettableTooltipClient
{
public:
    enum class Style
    {
        glass = 0,
        switchStyle = 1
    };

    explicit GlassButton (AnimationManager& animation);
    GlassButton (UIContext& context, int row);
    ~GlassButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    bool animationTick (double dt) override;

    void setText (const juce::String& newText);
    const juce::String& getText() const { return text; }
    void setIcon (const juce::String& fileName);
    bool hasIcon() const { return icon != nullptr; }
    void recolourIcon();
    void setGlassSize (int width, int height);
    void setGlassStyle();
    void setShowToggleLight (bool show);
    void setClickTogglesState (bool shouldToggle) { clickTogglesState = shouldToggle; }
    void setToggleState (bool state);
    bool getToggleState() const { return toggleState; }
    void setToggleStateViaParameter (bool state);

    // The button's own enabled flag, not the component's.
    void setEnabled (bool shouldBeEnabled);
    bool isButtonEnabled() const { return enabled; }

    // The one click action of the mouse and the Return key.
    void click();

    juce::Rectangle<float> glassBounds() const;
    juce::Rectangle<float> switchBounds() const;
    juce::Colour textColour() const;
    juce::Colour accentColour() const;

    std::function<void()> onClick;
    std::function<void (bool)> onStateChange;
    std::function<void()> onDoubleClick;

    Style style = Style::glass;
    int glassWidth = 0, glassHeight = 0;

    UIContext* context = nullptr;
    int row = -1;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    juce::String text;
    juce::String iconName;
    std::unique_ptr<juce::Drawable> icon;
    juce::Colour appliedIconColour;
    // A tint with alpha 0 means none: the icon takes the text colour.
    juce::Colour iconTint;
    float textWidth = 0.0f;

    AnimatedValue hover, press, focus, toggle, disabledFade;

    bool clickTogglesState = false;
    bool toggleState = false;
    bool enabled = true;
    bool showToggleLight = true;

private:
    void paintGlass (juce::Graphics& g);
    void paintSwitch (juce::Graphics& g);
    void paintGlassKey (juce::Graphics& g, juce::Rectangle<float> glass, float p, float hv, float t, juce::Colour accent) const;
    void paintSwitchTrack (juce::Graphics& g, juce::Rectangle<float> s, float p, float hv, float t, juce::Colour accent) const;
    bool isBound() const { return parameter != nullptr && attachment != nullptr; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassButton)
};
}
