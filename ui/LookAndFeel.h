#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesperon::ui::v2
{
// The framework's own windows (menus, tooltips, alerts, text editors and buttons)
// in the current theme's colours and text styles. Menus and alert windows that are
// shown without a parent component do not inherit it: set it on them directly.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    // Re-reads the theme; run after every skin change, then announce the change.
    void applyTheme();

    // Alert windows drawn by this look and feel: the box takes it on, and its icon
    // stays inside the column the window keeps free left of the text (the framework's
    // own icon is drawn larger than that column, under the title and the message).
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    // The icon's place in an alert of that size; left of alertTextLeft, above the buttons.
    static juce::Rectangle<float> alertIconBounds (juce::Rectangle<int> alertBounds);
    static constexpr int alertTextLeft = 81;   // the window keeps 80 pixels beside the 1-pixel edge

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getPopupMenuFont() override;
};
}
