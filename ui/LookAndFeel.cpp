/*
 * Turns the theme's colour tokens into the framework's colour scheme and into the colour ids of
 * menus, tooltips, alert windows, text editors and text buttons, and draws alert boxes with a
 * small accent icon in a fixed left column. Colours are read from the theme only inside
 * applyTheme, which the constructor runs once, so a later skin change shows only after applyTheme
 * runs again. createAlertWindow hands each new alert this look, and drawAlertBox then paints it,
 * placing the icon with alertIconBounds and starting the text at alertTextLeft. Fonts come from
 * the theme's text styles at fixed heights.
 */
#include "LookAndFeel.h"

#include "TextStyles.h"

#include <algorithm>

namespace vesperon::ui::v2
{
LookAndFeel::LookAndFeel()
{
    // Without this call a new instance would keep the framework's default colours until the next
    // skin change.
    applyTheme();
}

void LookAndFeel::applyTheme()
{
    const auto& theme = ThemeManager::instance();
    // Each token is looked up at this moment, so every id set below holds the colour the theme has
    // now, not a link to the token.
    const auto c = [&theme] (ColourToken t) { return theme.colour (t); };

    // The nine colours go into the scheme's slots in the framework's order; the one literal white
    // is the same in every skin.
    setColourScheme ({ c (ColourToken::canvas), c (ColourToken::canvasRaised), c (ColourToken::canvasRaised),
                       c (ColourToken::edge), c (ColourToken::textPrimary), c (ColourToken::accent500),
                       juce::Colour (0xffffffff), c (ColourToken::accent500), c (ColourToken::textPrimary) });

    setColour (juce::PopupMenu::backgroundColourId, c (ColourToken::canvasRaised));
    setColour (juce::PopupMenu::textColourId, c (ColourToken::textPrimary));
    setColour (juce::PopupMenu::headerTextColourId, c (ColourToken::textSecondary));
    // 64 of 255 is about a quarter opacity, so a highlighted row is tinted with the accent rather
    // than covered by it; the text selection below uses 76, about 30 %.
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

juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType iconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    // The base class still builds the window, its buttons and its text; only the look attached to
    // it changes here.
    auto* alert = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                     numButtons, associatedComponent);

    // The box is a window of its own, so it would fall back to the default look. The
    // reference is weak: a box that outlives its editor falls back then.
    if (alert != nullptr)
        alert->setLookAndFeel (this);

    return alert;
}

juce::Rectangle<float> LookAndFeel::alertIconBounds (juce::Rectangle<int> alertBounds)
{
    // The 96 pixels kept clear stop the icon reaching the button row in short alerts: a 120-pixel
    // alert gives min (44, 24) = 24, and a 90-pixel one gives -6, which the next line turns into
    // 0.
    const auto size = std::min (44.0f, static_cast<float> (alertBounds.getHeight()) - 96.0f);
    // At 18 from the left and at most 44 wide, the icon ends by 62, inside the column that ends at
    // alertTextLeft.
    return { 18.0f, 26.0f, std::max (size, 0.0f), std::max (size, 0.0f) };
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2-pixel stroke is centred on the outer edge, so once the fill below covers everything
    // inside the 1-pixel inset, only the outermost pixel ring of outline is left.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    // The clip keeps the fill, the icon and the text off that 1-pixel outline.
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    // With no icon the text starts at the inner left edge; an icon moves it to alertTextLeft.
    int textLeft = bounds.getX();

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const auto r = alertIconBounds (alert.getLocalBounds());
        juce::Path icon;
        juce::String character;
        juce::Colour colour;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (r.getCentreX(), r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getBottom());
            // The triangle's apex sits at the top centre and its base on the bottom of the icon
            // square; rounding its corners needs the finished path, so it comes after.
            icon = icon.createPathWithRoundedCorners (3.0f);
            character = "!";
            colour = ThemeManager::instance().colour (ColourToken::accent500);
        }
        else
        {
            icon.addEllipse (r);
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
            colour = ThemeManager::instance().colour (ColourToken::accent500);
        }

        g.setColour (colour);
        g.fillPath (icon);
        // The glyph is drawn in the box's background colour, so it reads as cut out of the accent
        // shape.
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.setFont (juce::Font (r.getHeight() * 0.6f, juce::Font::bold));
        // Trimming the top quarter lowers the glyph's centre: a 44-pixel icon gives a 26.4-unit
        // glyph centred in the lower 33 pixels.
        g.drawText (character, r.withTrimmedTop (r.getHeight() * 0.25f), juce::Justification::centred, false);
        textLeft = alertTextLeft;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts 30 pixels down and stops 20 pixels above the button row.
    const juce::Rectangle<int> textBounds (textLeft, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

// Title, message and menu fonts are fixed at 17, 15 and 15 units; the title and menu keep the rest
// of their theme style.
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
