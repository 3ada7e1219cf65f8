#include "LookAndFeel.h"

#include "TextStyles.h"

namespace vesperon::ui::v2
{
LookAndFeel::LookAndFeel()
{
    applyTheme();
}

void LookAndFeel::applyTheme()
{
    const auto& theme = ThemeManager::instance();
    const auto c = [&theme] (ColourToken t) { return theme.colour (t); };

    setColourScheme ({ c (ColourToken::canvas), c (ColourToken::canvasRaised), c (ColourToken::canvasRaised),
                       c (ColourToken::edge), c (ColourToken::textPrimary), c (ColourToken::accent500),
                       juce::Colour (0xffffffff), c (ColourToken::accent500), c (ColourToken::textPrimary) });

    setColour (juce::PopupMenu::backgroundColourId, c (ColourToken::canvasRaised));
    setColour (juce::PopupMenu::textColourId, c (ColourToken::textPrimary));
    setColour (juce::PopupMenu::headerTextColourId, c (ColourToken::textSecondary));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, c (ColourToken::accent500).withAlpha (static_cast<juce::uint8> (64)));
    setColour (juce::PopupMenu::highlightedTextColourId, c (ColourToken::textPrimary));
    setColour (juce::TooltipWindow::backgroundColourId, c (ColourToken::canvasRaised));
    setColour (juce::TooltipWindow::textColourId, c (ColourToken::textPrimary));
    setColour (juce::TooltipWindow::outlineColourId, c (ColourToken::edge));
    setColour (juce::AlertWindow::backgroundColourId, c (ColourToken::canvasRaised));
    setColour (juce::AlertWindow::textColourId, c (ColourToken::textPrimary));
    setColour (juce::AlertWindow::outlineColourId, c (ColourToken::edge));
    setColour (juce::TextEditor::backgroundColourId, c (ColourToken::canvas));
    setColour (juce::TextEditor::textColourId, c (ColourToken::textPrimary));
    setColour (juce::TextEditor::outlineColourId, c (ColourToken::edge));
    setColour (juce::TextEditor::focusedOutlineColourId, c (ColourToken::accent500));
    setColour (juce::TextEditor::highlightColourId, c (ColourToken::accent500).withAlpha (static_cast<juce::uint8> (76)));
    setColour (juce::TextButton::buttonColourId, c (ColourToken::canvasRaised));
    setColour (juce::TextButton::textColourOffId, c (ColourToken::textPrimary));
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return themeFont (TextStyleId::preset).withHeight (17.0f);
}

juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return plainFont (15.0f);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return themeFont (TextStyleId::control).withHeight (15.0f);
}
}
