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

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getPopupMenuFont() override;

    // Message boxes shown for a component in this look (MessageBoxOptions with an
    // associated component) take the look too, not the framework's default.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    // A small icon in the column the window keeps free for it, beside the title and
    // the message rather than under them.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
};
}
