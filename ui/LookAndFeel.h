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
};
}
