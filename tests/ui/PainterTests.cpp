#include "Painters.h"
#include "Skins.h"
#include "TextStyles.h"

#include "TestTheme.h"

#include <gtest/gtest.h>

using namespace vesperon::ui;

namespace
{
bool blank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Summed coverage of one pixel row between two columns, in pixels of full alpha.
float rowCoverage (const juce::Image& image, int y, int x0, int x1, int fullAlpha)
{
    float sum = 0.0f;
    for (int x = x0; x < x1; ++x)
        sum += static_cast<float> (image.getPixelAt (x, y).getAlpha());
    return sum / static_cast<float> (fullAlpha);
}
}

TEST (Painters, ColourHelpers)
{
    resetTheme();
    struct ThemeCase
    {
        ColourToken token;
        float factor;
        int alpha;
    };

    // Default theme: accent500 is opaque, edge has alpha 56.
    for (const auto& c : { ThemeCase { ColourToken::accent500, 0.5f, 128 }, ThemeCase { ColourToken::accent500, 0.0f, 0 },
                           ThemeCase { ColourToken::accent500, -2.0f, 0 }, ThemeCase { ColourToken::edge, 10.0f, 255 },
                           ThemeCase { ColourToken::edge, 0.42f, 24 }, ThemeCase { ColourToken::edgeTop, 0.3f, 31 } })
    {
        const auto colour = themeColour (c.token, c.factor);
        EXPECT_EQ (colour.getAlpha(), c.alpha) << colourTokenName (c.token) << " x " << c.factor;
        EXPECT_EQ (colour.withAlpha (static_cast<juce::uint8> (255)), ThemeManager::instance().colour (c.token).withAlpha (static_cast<juce::uint8> (255)));
    }

    struct ShadowCase
    {
        float factor;
        int dark, light;
    };

    for (const auto& c : { ShadowCase { 0.72f, 184, 40 }, ShadowCase { 1.5f, 255, 84 }, ShadowCase { 0.0f, 0, 0 },
                           ShadowCase { -1.0f, 0, 0 }, ShadowCase { 5.0f, 255, 255 } })
    {
        currentSkin = 0;
        applySkin();
        EXPECT_EQ (shadowColour (c.factor).getARGB(), static_cast<juce::uint32> (c.dark) << 24) << c.factor;
        currentSkin = 7;
        applySkin();
        EXPECT_EQ (shadowColour (c.factor).getARGB(), static_cast<juce::uint32> (c.light) << 24) << c.factor;
    }
}

TEST (Painters, EmptyAreasAndZeroFocusDrawNothing)
{
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (image);
        paintGlassPanel (g, { 10.0f, 10.0f, 40.0f, 0.0f }, 6.0f);
        paintGlassPanel (g, { 10.0f, 10.0f, -5.0f, 20.0f }, 6.0f);
        paintFocusBrackets (g, { 10.0f, 10.0f, 40.0f, 40.0f }, -1.0f);
        paintFocusBrackets (g, { 10.0f, 10.0f, 40.0f, 40.0f }, 0.0f);
    }
    EXPECT_TRUE (blank (image));
}

TEST (Painters, FocusBracketsClampTheAmount)
{
    currentSkin = 4;
    applySkin();

    juce::Image image (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (image);
        paintFocusBrackets (g, { 10.0f, 10.0f, 40.0f, 40.0f }, 2.0f);
    }

    // Inside the top-left horizontal bar, clear of the halo: accent500 x 0.85.
    const auto bar = image.getPixelAt (6 + 3, 6 + 1);
    EXPECT_EQ (bar.getAlpha(), 217);
    EXPECT_NEAR (bar.getRed(), 0x3b, 2);
    EXPECT_NEAR (bar.getBlue(), 0xf6, 2);

    // Bars stay at the corners: mid-edge, below the halo line, nothing is drawn.
    EXPECT_EQ (image.getPixelAt (30, 6 + 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (53 - 1, 53 - 4).getAlpha(), 217);
}

TEST (Painters, SectionTitleHairlines)
{
    currentSkin = 0;
    applySkin();
    const auto hairline = themeColour (ColourToken::edgeTop, 0.32f).getAlpha();
    const auto tw = trackedTextWidth ("SPACE", TextStyleId::module);

    {
        // A wide area: 26-pixel hairlines 10 pixels either side of the title.
        juce::Image image (juce::Image::ARGB, 400, 20, true);
        juce::Graphics g (image);
        drawSectionTitle (g, { 0.0f, 0.0f, 400.0f, 20.0f }, "space");
        const auto leftEnd = 200.0f - tw / 2.0f - 10.0f;
        EXPECT_NEAR (rowCoverage (image, 10, 0, static_cast<int> (leftEnd) + 1, hairline), 26.0f, 0.1f);
        EXPECT_NEAR (rowCoverage (image, 10, static_cast<int> (400.0f - leftEnd) - 1, 400, hairline), 26.0f, 0.1f);
        EXPECT_EQ (rowCoverage (image, 9, 0, static_cast<int> (leftEnd) + 1, hairline), 0.0f);
    }

    {
        // Only 3 pixels spare on each side beyond the gap: the title alone.
        const auto w = tw + 2.0f * 13.0f;
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        drawSectionTitle (g, { 0.0f, 0.0f, w, 20.0f }, "space");
        EXPECT_EQ (rowCoverage (image, 10, 0, 3, hairline), 0.0f);
        EXPECT_FALSE (blank (image));
    }
}

TEST (Painters, GlassCardBodyAndShadowGeometry)
{
    currentSkin = 0;
    applySkin();

    // Body in (4.5, 4.5, 991, 51), shadow in (4, 5.25, 992, 52).
    juce::Image image (juce::Image::ARGB, 1000, 64, true);
    {
        juce::Graphics g (image);
        paintGlassCard (g, { 4.0f, 4.0f, 992.0f, 52.0f }, 8.0f);
    }

    // Below the body only the shadow lies: black at 0.74.
    const auto belowBody = image.getPixelAt (500, 56);
    EXPECT_EQ (belowBody.getAlpha(), 189);
    EXPECT_EQ (belowBody.getRed(), 0);

    // The shadow ends at y = 57.25: a quarter of row 57, nothing below it.
    EXPECT_NEAR (image.getPixelAt (500, 57).getAlpha(), 189 / 4, 3);
    EXPECT_EQ (image.getPixelAt (500, 58).getAlpha(), 0);

    // Nothing left of x = 4 or above y = 4.
    EXPECT_EQ (image.getPixelAt (3, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (500, 3).getAlpha(), 0);

    // Inside, the body is opaque enough to hide what lies behind it.
    EXPECT_GE (image.getPixelAt (500, 30).getAlpha(), 235);
}
