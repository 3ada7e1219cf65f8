/*
 * Pins the eight skin palettes and what applying a skin writes into the shared ThemeManager, then
 * checks AccentScope's temporary swap to the second accent ramp. applySkin reads the global
 * currentSkin, fills the theme colours, sets the light and daylight flags, and raises the
 * generation on every call, even when nothing changed. Indices outside the table fall back to the
 * first skin. AccentScope looks up the component tree for an "accent" property equal to "second".
 * Only once a skin has built the second ramp does it replace the accent tokens, and only while it
 * lives.
 */
#include "AccentScope.h"
#include "Skins.h"
#include "ThemeManager.h"

#include "TestTheme.h"

#include <gtest/gtest.h>

using namespace vesperon::ui;

namespace
{
// The expected colours of one skin, compared as packed ARGB values.
struct PaletteRow
{
    const char* name;
    juce::uint32 accent300, accent400, accent500, canvas, canvasRaised, secondDeep, secondLight, mutedText;
    bool isLight;
    juce::uint32 ramp400; // secondDeep 35 % toward secondLight
};

// Indexed by skin number, so row i is what skinName(i) and skinPalette(i) must give; index 6 is
// the only skin expected to set isDaylight.
const PaletteRow palettes[skinCount] = {
    { "hardstyle", 0xffa5f3fc, 0xff5ee3f4, 0xff22d3ee, 0xff07070b, 0xff14141b, 0xffff2d6f, 0xffff8fb1, 0xffd9d6e0, false, 0xffff4f85 },
    { "uptempo", 0xffffb0a3, 0xffff6b5e, 0xffff3b3b, 0xff07070b, 0xff14141b, 0xffffb020, 0xffffd27a, 0xffd9d6e0, false, 0xffffbb3f },
    { "euphoric", 0xffddd3ff, 0xffbba6fc, 0xffa78bfa, 0xff07070b, 0xff14141b, 0xfffacc15, 0xfffde68a, 0xffd9d6e0, false, 0xfffbd53d },
    { "rawstyle", 0xffd9f99d, 0xffa3e635, 0xff84cc16, 0xff07070b, 0xff14141b, 0xffc026d3, 0xfff0abfc, 0xffd9d6e0, false, 0xffd054e1 },
    { "midnight", 0xffbfdbfe, 0xff60a5fa, 0xff3b82f6, 0xff07070b, 0xff14141b, 0xfff59e0b, 0xfffcd34d, 0xffd9d6e0, false, 0xfff7b021 },
    { "inferno", 0xfffed7aa, 0xfffb923c, 0xfff97316, 0xff07070b, 0xff14141b, 0xffe11d48, 0xfffda4af, 0xffd9d6e0, false, 0xffea4b6b },
    { "daylight", 0xffb0124c, 0xfff0457f, 0xffe11d63, 0xffd9d7df, 0xfff5f4f8, 0xff0891b2, 0xff0e7490, 0xff9a97a8, true, 0xff0a86a6 },
    { "paper", 0xff1d4ed8, 0xff3b82f6, 0xff2563eb, 0xffd9d7df, 0xfff5f4f8, 0xffea580c, 0xffc2410c, 0xff9a97a8, true, 0xffdc500c },
};

// ramp400 is left out here and checked against secondAccentColours after applySkin instead.
void expectPalette (const SkinPalette& p, const PaletteRow& row)
{
    EXPECT_EQ (p.accent300.getARGB(), row.accent300);
    EXPECT_EQ (p.accent400.getARGB(), row.accent400);
    EXPECT_EQ (p.accent500.getARGB(), row.accent500);
    EXPECT_EQ (p.canvas.getARGB(), row.canvas);
    EXPECT_EQ (p.canvasRaised.getARGB(), row.canvasRaised);
    EXPECT_EQ (p.secondDeep.getARGB(), row.secondDeep);
    EXPECT_EQ (p.secondLight.getARGB(), row.secondLight);
    EXPECT_EQ (p.mutedText.getARGB(), row.mutedText);
    EXPECT_EQ (p.isLight, row.isLight);
}
}

TEST (Skins, PalettesNamesAndRamps)
{
    auto& theme = ThemeManager::instance();

    for (int i = 0; i < skinCount; ++i)
    {
        const auto& row = palettes[i];
        SCOPED_TRACE (row.name);
        EXPECT_STREQ (skinName (i), row.name);
        expectPalette (skinPalette (i), row);

        // applySkin takes no argument and reads currentSkin, so currentSkin must be set first.
        currentSkin = i;
        const auto generation = theme.generation;
        applySkin();

        // The second ramp runs from light to deep: 300 is secondLight, 500 is secondDeep, and 400
        // lies between them.
        const auto& ramp = secondAccentColours();
        EXPECT_EQ (ramp.accent300.getARGB(), row.secondLight);
        EXPECT_EQ (ramp.accent400.getARGB(), row.ramp400);
        EXPECT_EQ (ramp.accent500.getARGB(), row.secondDeep);

        EXPECT_EQ (theme.colour (ColourToken::canvas).getARGB(), row.canvas);
        EXPECT_EQ (theme.colour (ColourToken::canvasRaised).getARGB(), row.canvasRaised);
        EXPECT_EQ (theme.colour (ColourToken::accent300).getARGB(), row.accent300);
        EXPECT_EQ (theme.colour (ColourToken::accent500).getARGB(), row.accent500);
        // Text, glass and control well depend only on whether the skin is light, while purple and
        // danger are the same for every skin.
        EXPECT_EQ (theme.colour (ColourToken::textPrimary).getARGB(), row.isLight ? 0xff14131aU : 0xfff6f4f0U);
        EXPECT_EQ (theme.colour (ColourToken::glass).getARGB(), row.isLight ? 0xfaf3f2f6U : 0xf50e0e14U);
        EXPECT_EQ (theme.colour (ColourToken::controlWell).getARGB(), row.isLight ? 0xffcfcdd6U : 0xff010102U);
        EXPECT_EQ (theme.colour (ColourToken::purple).getARGB(), 0xff8b5cf6U);
        EXPECT_EQ (theme.colour (ColourToken::danger).getARGB(), 0xffe0475bU);

        EXPECT_EQ (theme.isLight, row.isLight);
        EXPECT_EQ (theme.isDaylight, i == 6);
        // Each apply moves the generation by exactly one.
        EXPECT_EQ (theme.generation, generation + 1);
    }
}

TEST (Skins, OutOfRangeIndicesMeanHardstyle)
{
    // 8 is the first index past the table; it, larger values and negatives must all match index 0,
    // which is listed for comparison.
    for (const int skin : { 8, 9, -1, 1000, 0 })
    {
        SCOPED_TRACE (skin);
        EXPECT_STREQ (skinName (skin), "hardstyle");
        expectPalette (skinPalette (skin), palettes[0]);
    }

    currentSkin = -3;
    applySkin();
    EXPECT_EQ (ThemeManager::instance().colour (ColourToken::accent500).getARGB(), palettes[0].accent500);
    EXPECT_FALSE (ThemeManager::instance().isDaylight);
}

TEST (Skins, SameSkinTwiceStillBumpsTheGeneration)
{
    auto& theme = ThemeManager::instance();
    currentSkin = 7;
    applySkin();
    const auto colours = theme.colours;
    const auto generation = theme.generation;
    applySkin();
    EXPECT_EQ (theme.colours, colours);
    EXPECT_EQ (theme.generation, generation + 1);
    EXPECT_TRUE (theme.isLight);
    // Index 7 is light, but only index 6 is the daylight skin.
    EXPECT_FALSE (theme.isDaylight);
}

TEST (AccentScope, SwapsOnlyUnderAMarkedComponentOnceARampExists)
{
    resetTheme();
    auto& theme = ThemeManager::instance();
    const auto accent = [&] { return theme.colour (ColourToken::accent500).getARGB(); };

    juce::Component panel, child, plain;
    panel.addAndMakeVisible (child);
    panel.getProperties().set ("accent", "second");

    {
        // No skin yet: the ramp is zero and nothing changes.
        const AccentScope scope (&child);
        EXPECT_FALSE (scope.active);
        // Before any skin is applied, the accent is the one resetTheme left, and the scope stays
        // inactive.
        EXPECT_EQ (accent(), 0xff1fbfaaU);
    }

    currentSkin = 0;
    applySkin();
    const auto dark = accent();

    {
        const AccentScope scope (&child); // finds the marked parent itself
        EXPECT_TRUE (scope.active);
        EXPECT_EQ (accent(), 0xffff2d6fU);
        EXPECT_EQ (theme.colour (ColourToken::accent400).getARGB(), 0xffff4f85U);
        EXPECT_EQ (theme.colour (ColourToken::accent300).getARGB(), 0xffff8fb1U);
    }
    // Leaving the scope restores the dark skin's own accent.
    EXPECT_EQ (accent(), dark);

    const AccentScope none (&plain);
    EXPECT_FALSE (none.active);
    const AccentScope nobody (nullptr);
    // A component without the mark, or no component at all, leaves the scope inactive.
    EXPECT_FALSE (nobody.active);

    plain.getProperties().set ("accent", "Second");
    const AccentScope otherCase (&plain);
    // The value must match exactly: "Second" does not activate the swap.
    EXPECT_FALSE (otherCase.active);
    EXPECT_EQ (accent(), dark);
}
