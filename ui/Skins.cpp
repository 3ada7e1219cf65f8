/*
 * Turns a skin index into colours: a constant table of eight palettes feeds skinPalette, with
 * indexes outside the table falling back to the first row. applySkin writes the current skin's
 * palette into the shared ThemeManager and fills the second-accent ramp. Tokens that a row does
 * not carry come from one of two fixed sets, chosen by the row's light flag. applySkin ends by
 * bumping the theme generation, so the text layout cache empties on its next lookup; currentSkin
 * must be set before applySkin is called.
 */
#include "Skins.h"

#include "ThemeManager.h"

namespace vesperon::ui
{
// Any value may be stored here, since row maps an index outside the table to row 0.
int currentSkin = 0;

namespace
{
// One skin's colours as packed ARGB words; isLight also decides which column of the fixed colours
// applySkin takes.
struct SkinRow
{
    const char* name;
    juce::uint32 accent300, accent400, accent500, canvas, canvasRaised, secondDeep, secondLight, mutedText;
    bool isLight;
};

// Rows follow Skin's enum order, so a Skin cast to int indexes its own row; applySkin relies on
// this when it compares currentSkin with Skin::daylight.
constexpr SkinRow skinRows[skinCount] = {
    { "hardstyle", 0xffa5f3fc, 0xff5ee3f4, 0xff22d3ee, 0xff07070b, 0xff14141b, 0xffff2d6f, 0xffff8fb1, 0xffd9d6e0, false },
    { "uptempo", 0xffffb0a3, 0xffff6b5e, 0xffff3b3b, 0xff07070b, 0xff14141b, 0xffffb020, 0xffffd27a, 0xffd9d6e0, false },
    { "euphoric", 0xffddd3ff, 0xffbba6fc, 0xffa78bfa, 0xff07070b, 0xff14141b, 0xfffacc15, 0xfffde68a, 0xffd9d6e0, false },
    { "rawstyle", 0xffd9f99d, 0xffa3e635, 0xff84cc16, 0xff07070b, 0xff14141b, 0xffc026d3, 0xfff0abfc, 0xffd9d6e0, false },
    { "midnight", 0xffbfdbfe, 0xff60a5fa, 0xff3b82f6, 0xff07070b, 0xff14141b, 0xfff59e0b, 0xfffcd34d, 0xffd9d6e0, false },
    { "inferno", 0xfffed7aa, 0xfffb923c, 0xfff97316, 0xff07070b, 0xff14141b, 0xffe11d48, 0xfffda4af, 0xffd9d6e0, false },
    { "daylight", 0xffb0124c, 0xfff0457f, 0xffe11d63, 0xffd9d7df, 0xfff5f4f8, 0xff0891b2, 0xff0e7490, 0xff9a97a8, true },
    { "paper", 0xff1d4ed8, 0xff3b82f6, 0xff2563eb, 0xffd9d7df, 0xfff5f4f8, 0xffea580c, 0xffc2410c, 0xff9a97a8, true },
};

struct FixedColour
{
    ColourToken token;
    juce::uint32 light, dark;
};

// The colours a skin takes from one of two fixed sets; purple and danger are never
// touched so they keep their token values in every skin.
constexpr FixedColour fixedColours[] = {
    { ColourToken::graphite900, 0xffe7e6ec, 0xff030305 },
    { ColourToken::graphite800, 0xffe3e1e8, 0xff0d0d12 },
    { ColourToken::graphite700, 0xffffffff, 0xff272731 },
    { ColourToken::glass, 0xfaf3f2f6, 0xf50e0e14 },
    { ColourToken::glassHover, 0xffffffff, 0xfa1e1e28 },
    { ColourToken::edge, 0x33181622, 0x29ffffff },
    { ColourToken::edgeTop, 0xf2ffffff, 0x57ffffff },
    { ColourToken::textPrimary, 0xff14131a, 0xfff6f4f0 },
    { ColourToken::textSecondary, 0xff3a3844, 0xffd2cfd8 },
    { ColourToken::textTertiary, 0xff6a6775, 0xffa3a0ad },
    { ColourToken::steel, 0xff8c8996, 0xff6f6c7a },
    { ColourToken::disabled, 0xffc9c7d0, 0xff2e2d36 },
    { ColourToken::bakeliteDeep, 0xff101015, 0xff030305 },
    { ColourToken::bakeliteBase, 0xff24242d, 0xff15151c },
    { ColourToken::bakeliteLift, 0xff4a4a58, 0xff3e3e4c },
    { ColourToken::ceramicFace, 0xff2a2933, 0xffedebe7 },
    { ColourToken::controlWell, 0xffcfcdd6, 0xff010102 },
};

// Skin 8 or -1 returns the first row, the same row that skin 0 gets.
const SkinRow& row (int skin)
{
    return skinRows[skin >= 1 && skin < skinCount ? skin : 0];
}
}

const char* skinName (int skin)
{
    return row (skin).name;
}

SkinPalette skinPalette (int skin)
{
    const auto& r = row (skin);
    SkinPalette p;
    p.accent300 = juce::Colour (r.accent300);
    p.accent400 = juce::Colour (r.accent400);
    p.accent500 = juce::Colour (r.accent500);
    p.canvas = juce::Colour (r.canvas);
    p.canvasRaised = juce::Colour (r.canvasRaised);
    p.secondDeep = juce::Colour (r.secondDeep);
    p.secondLight = juce::Colour (r.secondLight);
    p.mutedText = juce::Colour (r.mutedText);
    p.isLight = r.isLight;
    return p;
}

SecondAccentColours& secondAccentColours()
{
    static SecondAccentColours ramp;
    return ramp;
}

void applySkin()
{
    const auto p = skinPalette (currentSkin);

    auto& ramp = secondAccentColours();
    ramp.accent300 = p.secondLight;
    // The ramp's middle step is not a colour from the row: it lies 35 percent of the way from the
    // deep colour toward the light one.
    ramp.accent400 = p.secondDeep.interpolatedWith (p.secondLight, 0.35f);
    ramp.accent500 = p.secondDeep;

    auto& theme = ThemeManager::instance();
    theme.isLight = p.isLight;
    // isLight is true for both light rows but isDaylight only for the daylight one, so painters
    // can tell the two light skins apart.
    theme.isDaylight = currentSkin == static_cast<int> (Skin::daylight);

    theme.colour (ColourToken::canvas) = p.canvas;
    theme.colour (ColourToken::canvasRaised) = p.canvasRaised;
    theme.colour (ColourToken::accent300) = p.accent300;
    theme.colour (ColourToken::accent400) = p.accent400;
    theme.colour (ColourToken::accent500) = p.accent500;

    for (const auto& f : fixedColours)
        theme.colour (f.token) = juce::Colour (p.isLight ? f.light : f.dark);

    // getTrackedText compares this counter with its own and drops every cached layout once they
    // differ.
    ++theme.generation;
}
}
