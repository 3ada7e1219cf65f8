/*
 * Tests the text-style layer and the v2 look and feel. Each TextStyleId resolves through themeFont
 * to an expected face and height. trackedTextWidth equals the upper-cased text's letter widths
 * plus tracking between letters. The layout cache reuses entries keyed by style and text, empties
 * when the theme's generation moves, and stays bounded by evicting entries no longer drawn.
 * drawTrackedText places text by justification without clipping, and the look and feel follows a
 * new skin only after applyTheme. The theme, skin index and cache are process-wide singletons, so
 * most tests call resetTheme first.
 */
#include "LookAndFeel.h"
#include "Skins.h"
#include "TextStyles.h"

#include "TestTheme.h"

#include <gtest/gtest.h>

using namespace vesperon::ui;

namespace
{
// Lays out one character on its own and takes its bounding-box width, with whitespace included so
// a space still counts. Because each letter is measured alone, no kerning with a neighbour enters
// the sum.
float letterWidth (const juce::Font& font, juce::juce_wchar c)
{
    juce::GlyphArrangement g;
    g.addLineOfText (font, juce::String::charToString (c), 0.0f, 0.0f);
    return g.getBoundingBox (0, -1, true).getWidth();
}

// Joins the resolved typeface's name and style with a space; a font with no typeface gives an
// empty string, which fails every comparison below.
juce::String faceOf (const juce::Font& font)
{
    const auto face = font.getTypefacePtr();
    return face == nullptr ? juce::String() : face->getName() + " " + face->getStyle();
}
}

// After resetTheme the tokens are loaded, so the heights expected here (22, 13, 11, 12, 10) are
// the token sizes, and the weights pick the face.
TEST (TextStyles, FontsOfTheDefaultTokens)
{
    resetTheme();
    struct Row
    {
        TextStyleId style;
        const char* face;
        float height;
    };

    for (const auto& row : { Row { TextStyleId::preset, "Roboto Condensed Black", 22.0f },
                             Row { TextStyleId::module, "Roboto Condensed SemiBold", 13.0f },
                             Row { TextStyleId::control, "Roboto Condensed SemiBold", 11.0f },
                             Row { TextStyleId::value, "Roboto Mono Regular", 12.0f },
                             Row { TextStyleId::micro, "Roboto Condensed SemiBold", 10.0f } })
    {
        const auto font = themeFont (row.style);
        EXPECT_EQ (faceOf (font), row.face);
        EXPECT_FLOAT_EQ (font.getHeight(), row.height);
    }

    // plainFont takes only a height and resolves to the Regular condensed face, outside the five
    // styles.
    EXPECT_EQ (faceOf (plainFont (15.0f)), "Roboto Condensed Regular");

    // Bold keeps the embedded face, where JUCE 7's style flags would drop it.
    const auto bold = withBold (themeFont (TextStyleId::preset).withHeight (19.0f));
    EXPECT_EQ (faceOf (bold), "Roboto Condensed Black");
    EXPECT_FLOAT_EQ (bold.getHeight(), 19.0f);
}

// Each case rebuilds the width from first principles and compares it with trackedTextWidth, so
// this test fixes the formula, not just a number.
TEST (TextStyles, TrackedWidthsAreLetterWidthsPlusTracking)
{
    resetTheme();
    struct Case
    {
        const char* text;
        TextStyleId style;
    };

    const Case cases[] = {
        { "capture", TextStyleId::control }, // lower case measures as capitals
        { "THE VESPERON", TextStyleId::preset },
        { "AV", TextStyleId::module },       // no kerning between letters
        { "-12.5 dB", TextStyleId::value },
        { "W", TextStyleId::micro },         // one letter: no tracking at all
        { "", TextStyleId::control },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The expectation is built from capitals because trackedTextWidth measures lower case as
        // upper case, as the "capture" case shows.
        const auto upper = juce::String (c.text).toUpperCase();
        const auto font = themeFont (c.style);
        const auto tracking = ThemeManager::instance().style (c.style).tracking;

        float expected = 0.0f;
        // Sums standalone letter widths, so for "AV" the pair is not kerned together: the result
        // is A's width plus V's width plus one tracking step.
        for (auto p = upper.getCharPointer(); ! p.isEmpty();)
            expected += letterWidth (font, p.getAndAdvance());
        // Tracking falls only between letters, n - 1 times; "THE VESPERON" has 12 characters and
        // gets 11 steps. The empty-text guard keeps length - 1 = -1 from subtracting one step.
        if (upper.isNotEmpty())
            expected += tracking * static_cast<float> (upper.length() - 1);

        // 1e-3 allows for float rounding between the two sums.
        EXPECT_NEAR (trackedTextWidth (c.text, c.style), expected, 1.0e-3f);
    }

    EXPECT_FLOAT_EQ (trackedTextWidth ("capture", TextStyleId::control), trackedTextWidth ("CAPTURE", TextStyleId::control));
}

// Sets tracking to zero on the shared style and leaves it there; later tests that call resetTheme
// restore it. With zero tracking the width must match the font's whole-string measurement.
TEST (TextStyles, ZeroTrackingMeasuresThePlainString)
{
    auto& style = ThemeManager::instance().style (TextStyleId::control);
    style.tracking = 0.0f;
    EXPECT_FLOAT_EQ (trackedTextWidth ("Capture", TextStyleId::control),
                     themeFont (TextStyleId::control).getStringWidthFloat ("CAPTURE"));
}

// Checks the cache against the theme's generation counter rather than against the skin index.
TEST (TextStyles, CacheEmptiesWhenTheThemeMoves)
{
    resetTheme();
    auto& cache = TextLayoutCache::instance();
    // The first lookup lays the text out and stores it; the returned reference points into the
    // cache.
    const auto& first = getTrackedText ("CAPTURE", TextStyleId::control);
    getTrackedText ("CAPTURE", TextStyleId::module);
    // The key includes the style, so the same text in two styles makes two entries.
    EXPECT_EQ (cache.layouts.size(), 2u);
    // The same address shows the second lookup is a hit and nothing was laid out again.
    EXPECT_EQ (&first, &getTrackedText ("CAPTURE", TextStyleId::control));

    // applySkin moves the theme's generation; the next lookup sees a stale cache, drops every
    // entry and stores only the new layout, hence a size of 1.
    currentSkin = 3;
    applySkin();
    const auto& rebuilt = getTrackedText ("CAPTURE", TextStyleId::control);
    EXPECT_EQ (cache.layouts.size(), 1u);
    EXPECT_EQ (cache.generation, ThemeManager::instance().generation);
    EXPECT_EQ (&rebuilt, &getTrackedText ("CAPTURE", TextStyleId::control));

    // clearUiCaches empties the map and sets the generation to -1, unlike the theme generations
    // seen in these tests, so the next lookup rebuilds.
    clearUiCaches();
    EXPECT_TRUE (cache.layouts.empty());
    EXPECT_EQ (cache.generation, -1);
}

// A host automating a continuous parameter shows a value text never seen before on
// nearly every frame: the cache stays bounded, and the captions drawn on every frame
// stay in it all along (they are never laid out again).
TEST (TextStyles, CacheStaysBoundedAndKeepsWhatEveryFrameDraws)
{
    resetTheme();
    auto& cache = TextLayoutCache::instance();
    const auto limit = TextLayoutCache::maxLayouts;
    const juce::StringArray captions { "CAPTURE", "PLAY", "LENGTH", "BARS" };
    const auto cached = [&] (const juce::String& text, TextStyleId style)
    {
        // Mirrors the cache key: the style's integer, a newline, then the text. The captions are
        // already capitals, so they match the stored key.
        return cache.layouts.count (juce::String (static_cast<int> (style)) + "\n" + text) == 1;
    };

    // Successive frames differ by 0.0137 at five decimals, so each frame adds a value text not yet
    // cached.
    const auto valueText = [] (int frame) { return "GAP +" + juce::String (0.0137 * frame, 5) + " MS"; };
    const float firstValueWidth = trackedTextWidth (valueText (0), TextStyleId::micro);

    // Three times the limit forces many evictions.
    for (int frame = 0; frame < static_cast<int> (3 * limit); ++frame)
    {
        for (const auto& caption : captions)
            trackedTextWidth (caption, TextStyleId::control);

        trackedTextWidth (valueText (frame), TextStyleId::micro);
        ASSERT_LE (cache.layouts.size(), limit) << frame;

        // The captions were inserted first, so a cache that dropped the earliest-inserted entries
        // would lose them; keeping them means eviction goes by how recently an entry was used.
        for (const auto& caption : captions)
            ASSERT_TRUE (cached (caption, TextStyleId::control)) << caption << " after frame " << frame;
    }

    // A full cache holds exactly maxLayouts entries, and recency tracks one record per entry.
    EXPECT_EQ (cache.layouts.size(), limit);
    EXPECT_EQ (cache.recency.size(), limit);

    // The oldest value texts went; one drawn again is laid out as before.
    EXPECT_FALSE (cached (valueText (0), TextStyleId::micro));
    // The most recent value text survives while the earliest ones went.
    EXPECT_TRUE (cached (valueText (static_cast<int> (3 * limit) - 1), TextStyleId::micro));
    // An evicted text laid out again gives the same width as its first layout.
    EXPECT_FLOAT_EQ (trackedTextWidth (valueText (0), TextStyleId::micro), firstValueWidth);
}

TEST (TextStyles, DrawingPlacesTheLayout)
{
    // A cleared ARGB image starts fully transparent, so any alpha above zero marks ink.
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);

    // Scans columns x0 to x1 - 1 over the full height for any non-transparent pixel.
    const auto inked = [&image] (int x0, int x1)
    {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    };

    // Right-aligned in a 10 px area ending at x = 150: the text starts well left
    // of the area and is not clipped.
    const auto width = trackedTextWidth ("CAPTURE", TextStyleId::control);
    // The text is wider than its 10 px area; right-justified against x = 150, it runs leftwards
    // past the area instead of being clipped to it.
    drawTrackedText (g, "capture", { 140.0f, 0.0f, 10.0f, 40.0f }, TextStyleId::control, juce::Justification::centredRight);
    // The one-pixel insets at each edge leave room for antialiased columns at the ends of the
    // text.
    EXPECT_TRUE (inked (static_cast<int> (150.0f - width) + 1, 140));
    EXPECT_FALSE (inked (0, static_cast<int> (150.0f - width) - 1));
    EXPECT_FALSE (inked (151, 200));

    // An empty text draws nothing.
    juce::Image blank (juce::Image::ARGB, 50, 20, true);
    juce::Graphics g2 (blank);
    g2.setColour (juce::Colours::white);
    // An empty text is drawn over the whole image; every pixel must stay transparent.
    drawTrackedText (g2, "", blank.getBounds().toFloat(), TextStyleId::preset, juce::Justification::centred);
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ (blank.getPixelAt (x, y).getAlpha(), 0);
}

// Sets skin 5 without resetTheme; the look and feel is built after applySkin, so it starts with
// that skin's colours.
TEST (LookAndFeel, ThemeColoursAndFonts)
{
    currentSkin = 5;
    applySkin();
    vesperon::ui::v2::LookAndFeel lnf;
    const auto& theme = ThemeManager::instance();

    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId), theme.colour (ColourToken::canvasRaised));
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x40f97316U);
    EXPECT_EQ (lnf.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x4cf97316U);
    EXPECT_EQ (lnf.findColour (juce::AlertWindow::outlineColourId), theme.colour (ColourToken::edge));
    EXPECT_EQ (lnf.findColour (juce::TextButton::textColourOffId), theme.colour (ColourToken::textPrimary));
    EXPECT_EQ (lnf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedText).getARGB(), 0xffffffffU);

    // A later skin shows only once the theme is re-applied.
    currentSkin = 6;
    applySkin();
    // Applying a skin alone does not reach an existing look and feel; its colours still show the
    // previous skin.
    EXPECT_NE (lnf.findColour (juce::PopupMenu::backgroundColourId), theme.colour (ColourToken::canvasRaised));
    // applyTheme copies the current theme into the look and feel's colour IDs.
    lnf.applyTheme();
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xfff5f4f8U);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x40e11d63U);

    // The look and feel's fonts come from the same faces as the text styles, at their own heights:
    // 17 for alert titles and 15 for alert messages and popup menus.
    EXPECT_EQ (faceOf (lnf.getAlertWindowTitleFont()), "Roboto Condensed Black");
    EXPECT_FLOAT_EQ (lnf.getAlertWindowTitleFont().getHeight(), 17.0f);
    EXPECT_EQ (faceOf (lnf.getAlertWindowMessageFont()), "Roboto Condensed Regular");
    EXPECT_FLOAT_EQ (lnf.getAlertWindowMessageFont().getHeight(), 15.0f);
    EXPECT_EQ (faceOf (lnf.getPopupMenuFont()), "Roboto Condensed SemiBold");
    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 15.0f);
}
