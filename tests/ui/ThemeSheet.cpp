// Paints one theme sheet per skin into PNG files so a person can look at the
// foundation of the editor's look, and checks a few pixels of each: the canvas,
// a recoloured icon, the highlighted menu row and the alert background.
// Everything is painted into images, but an alert window lays itself out against
// the screen, so it needs a display (Xvfb will do); it runs as a JUCE application
// so that JUCE's X error handlers are in place.
//
//     xvfb-run -a ui_theme_sheet <output folder>

#include "AssetStore.h"
#include "LookAndFeel.h"
#include "Painters.h"
#include "Skins.h"
#include "TestApplication.h"
#include "TextStyles.h"

#include <iostream>

using namespace vesperon::ui;

namespace
{
constexpr int sheetWidth = 1160;
constexpr int sheetHeight = 640;

const char* const iconFiles[] = { "record.svg", "stop.svg", "play.svg", "loop.svg", "undo.svg", "redo.svg", "menu.svg" };

// The icons' one colour, which controls replace with their own.
const juce::Colour iconColour (0xffeaf2fa);

juce::Colour theme (ColourToken t) { return ThemeManager::instance().colour (t); }

struct Placement
{
    juce::Rectangle<int> iconBox;      // the record icon's 48 x 48 box
    juce::Point<int> menuHighlight;    // inside the highlighted popup item
    juce::Point<int> alertBackground;  // inside the alert window, clear of text
};

void paintIcons (juce::Graphics& g, juce::Rectangle<int> row, Placement& where)
{
    auto& store = AssetStore::instance();
    auto x = row.getX();

    for (const auto* name : iconFiles)
    {
        const juce::Rectangle<int> box (x, row.getY(), 48, 48);
        paintGlassPanel (g, box.toFloat().expanded (6.0f), 8.0f);

        if (auto icon = store.loadDrawable (name))
        {
            icon->replaceColour (iconColour, theme (ColourToken::accent500));
            // The 24 x 24 frame at twice its size, so the icons keep their margins.
            icon->draw (g, 1.0f, juce::AffineTransform::scale (2.0f).translated (box.getPosition().toFloat()));
        }

        if (juce::String (name) == "record.svg")
            where.iconBox = box;

        x += 72;
    }
}

void paintPopupMenu (juce::Graphics& g, v2::LookAndFeel& lnf, juce::Rectangle<int> area, Placement& where)
{
    // The menu window itself is private to JUCE; its look-and-feel calls are what
    // it paints with, so they are called here in the same order on our look and feel.
    juce::Graphics::ScopedSaveState save (g);
    g.setOrigin (area.getPosition());
    g.reduceClipRegion (0, 0, area.getWidth(), area.getHeight());
    lnf.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());

    const char* const items[] = { "SAVE PRESET", "SAVE PRESET AS...", "", "COPY A TO B", "SKIN" };
    auto y = 6;
    int index = 0;

    for (const auto* text : items)
    {
        const bool separator = juce::String (text).isEmpty();
        const auto h = separator ? 10 : 28;
        const juce::Rectangle<int> item (0, y, area.getWidth(), h);
        const bool highlighted = index == 1;
        lnf.drawPopupMenuItem (g, item, separator, true, highlighted, index == 3, juce::String (text) == "SKIN",
                               text, {}, nullptr, nullptr);

        if (highlighted)
            where.menuHighlight = area.getPosition() + juce::Point<int> (area.getWidth() - 12, y + h / 2);

        y += h;
        ++index;
    }
}

juce::Image paintAlert (v2::LookAndFeel& lnf)
{
    juce::AlertWindow alert ("COULD NOT READ THAT FILE", "The file is not a WAV, AIFF or FLAC file this plug-in can read.",
                             juce::MessageBoxIconType::WarningIcon);
    // Shown without a parent it would take the default look and feel.
    alert.setLookAndFeel (&lnf);
    alert.addButton ("OK", 1);
    // The window calls itself opaque, which would give its rounded corners a black
    // backing in a snapshot; painted into a transparent image they show the sheet.
    juce::Image image (juce::Image::ARGB, alert.getWidth(), alert.getHeight(), true);
    {
        juce::Graphics g (image);
        alert.paintEntireComponent (g, true);
    }
    alert.setLookAndFeel (nullptr);
    return image;
}

juce::Image paintSheet (int skin, v2::LookAndFeel& lnf, Placement& where)
{
    juce::Image image (juce::Image::ARGB, sheetWidth, sheetHeight, true);
    juce::Graphics g (image);

    g.fillAll (theme (ColourToken::canvas));

    // The card and its title.
    const juce::Rectangle<float> card (16.0f, 16.0f, 560.0f, 608.0f);
    paintGlassCard (g, card, 10.0f);
    drawSectionTitle (g, { 16.0f, 24.0f, 560.0f, 24.0f }, juce::String ("theme sheet ") + skinName (skin));

    // Captions in every text style.
    const struct
    {
        TextStyleId style;
        const char* text;
    } captions[] = {
        { TextStyleId::preset, "Init preset" },
        { TextStyleId::module, "Tape lift - grit - open-up" },
        { TextStyleId::control, "Capture  drag into DAW" },
        { TextStyleId::value, "-12.5 dB  1/4  480 ms" },
        { TextStyleId::micro, "Swell length  tail  gap" },
    };

    auto y = 64.0f;
    for (const auto& c : captions)
    {
        g.setColour (theme (ColourToken::textTertiary));
        g.setFont (themeFont (TextStyleId::micro));
        g.drawText (textStyleName (c.style), juce::Rectangle<float> (40.0f, y, 80.0f, 28.0f), juce::Justification::centredLeft);
        g.setColour (theme (ColourToken::textPrimary));
        drawTrackedText (g, c.text, { 120.0f, y, 440.0f, 28.0f }, c.style, juce::Justification::centredLeft);
        y += 34.0f;
    }

    // A glass well with a focused control inside it.
    paintGlassPanel (g, { 40.0f, 250.0f, 512.0f, 110.0f }, 10.0f);
    const juce::Rectangle<float> focused (80.0f, 280.0f, 140.0f, 50.0f);
    paintGlassPanel (g, focused, 6.0f);
    g.setColour (theme (ColourToken::accent400));
    drawTrackedText (g, "focused", focused, TextStyleId::control, juce::Justification::centred);
    paintFocusBrackets (g, focused, 1.0f);

    const juce::Rectangle<float> halfFocused (300.0f, 280.0f, 140.0f, 50.0f);
    paintGlassPanel (g, halfFocused, 6.0f);
    g.setColour (theme (ColourToken::textSecondary));
    drawTrackedText (g, "focus 0.5", halfFocused, TextStyleId::control, juce::Justification::centred);
    paintFocusBrackets (g, halfFocused, 0.5f);

    drawSectionTitle (g, { 40.0f, 384.0f, 512.0f, 24.0f }, "icons");
    paintIcons (g, { 52, 424, 500, 48 }, where);

    // Swatches of the three accents and the second ramp.
    const auto& ramp = secondAccentColours();
    const juce::Colour swatches[] = { theme (ColourToken::accent300), theme (ColourToken::accent400), theme (ColourToken::accent500),
                                      ramp.accent300, ramp.accent400, ramp.accent500 };
    auto sx = 52.0f;
    for (const auto& c : swatches)
    {
        g.setColour (c);
        g.fillRoundedRectangle ({ sx, 512.0f, 72.0f, 24.0f }, 4.0f);
        sx += 80.0f;
    }

    g.setColour (theme (ColourToken::textSecondary));
    g.setFont (plainFont (15.0f));
    g.drawText ("Accents 300 400 500, then the second ramp 300 400 500.", juce::Rectangle<float> (52.0f, 548.0f, 480.0f, 24.0f),
                juce::Justification::centredLeft);

    paintPopupMenu (g, lnf, { 600, 24, 240, 130 }, where);

    const auto alert = paintAlert (lnf);
    const juce::Point<int> alertAt (600, 190);
    g.drawImageAt (alert, alertAt.x, alertAt.y);
    where.alertBackground = alertAt + juce::Point<int> (alert.getWidth() / 2, 6);

    return image;
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

bool check (const char* what, juce::Colour found, juce::Colour expected, int tolerance, const char* skin)
{
    if (near (found, expected, tolerance))
        return true;

    std::cerr << skin << ": " << what << " is " << found.toDisplayString (true) << ", expected "
              << expected.toDisplayString (true) << "\n";
    return false;
}

int renderSheets (const juce::String& outputFolder)
{
    if (outputFolder.isEmpty())
    {
        std::cerr << "usage: ui_theme_sheet <output folder>\n";
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (outputFolder);

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    v2::LookAndFeel lnf;
    bool ok = true;

    for (int skin = 0; skin < skinCount; ++skin)
    {
        currentSkin = skin;
        applySkin();
        lnf.applyTheme();

        Placement where;
        const auto image = paintSheet (skin, lnf, where);
        const auto* name = skinName (skin);

        const auto file = folder.getChildFile (juce::String ("theme-sheet-") + name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        const auto palette = skinPalette (skin);
        ok &= check ("the canvas", image.getPixelAt (4, 4), palette.canvas, 0, name);
        ok &= check ("the record icon's centre", image.getPixelAt (where.iconBox.getCentreX(), where.iconBox.getCentreY()),
                     palette.accent500, 1, name);
        ok &= check ("the highlighted menu row", image.getPixelAt (where.menuHighlight.x, where.menuHighlight.y),
                     palette.canvasRaised.overlaidWith (palette.accent500.withAlpha (static_cast<juce::uint8> (64))), 2, name);
        ok &= check ("the alert background", image.getPixelAt (where.alertBackground.x, where.alertBackground.y),
                     palette.canvasRaised, 1, name);

        std::cout << file.getFullPathName() << "\n";
    }

    return ok ? 0 : 1;
}
}

int main (int argc, char* argv[])
{
    return vesperon::test::runAsJuceApplication (argc, argv, [] (const juce::StringArray& arguments) { return renderSheets (arguments[0]); });
}
