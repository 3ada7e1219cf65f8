/*
 * Tests how ThemeManager reads token JSON. parseColour accepts hex and rgba forms and gives
 * transparent black for anything else. A manager built from a non-object var keeps the fallback
 * tables with generation 0, while a default-constructed one loads the embedded tokens.json, which
 * must equal those tables, and reaches generation 1. A token file with bad entries is merged entry
 * by entry, each bad entry keeping its fallback or taking zeros as the rules test shows.
 */
#include "AssetStore.h"
#include "ThemeManager.h"

#include <gtest/gtest.h>

using namespace vesperon::ui;

namespace
{
// Indexed by ColourToken value, so its order must follow the enum; expectFallbacks and the
// embedded-file test both index it that way.
const juce::uint32 fallbackColours[colourTokenCount] = {
    0xff0a0e13, 0xff151b23, 0xff04070a, 0xff0d1218, 0xff232c37, 0xf50b0f15, 0xfa19202a, 0x3896b0ca,
    0x66cee4f6, 0xffe4ecf3, 0xffafbfcd, 0xff7f90a2, 0xff9ef2e4, 0xff52dcc8, 0xff1fbfaa, 0xff7a8a9a,
    0xff8b5cf6, 0xffe0475b, 0xff29313b, 0xff030507, 0xff121820, 0xff36424f, 0xffc8d5df, 0xff020304,
};

// Rows follow TextStyleId order, with fields in the order size, weight, tracking, mono; only the
// value style is monospaced.
const TextStyle fallbackStyles[textStyleCount] = {
    { 22.0f, 900, 2.2f, false }, { 13.0f, 600, 1.3f, false }, { 11.0f, 600, 1.1f, false },
    { 12.0f, 500, 0.4f, true },  { 10.0f, 600, 1.0f, false },
};

// Loops to the manager's own array sizes and labels each failure with the token or style name.
void expectFallbacks (const ThemeManager& theme)
{
    for (size_t i = 0; i < theme.colours.size(); ++i)
        EXPECT_EQ (theme.colours[i].getARGB(), fallbackColours[i]) << colourTokenName (static_cast<ColourToken> (i));

    for (size_t i = 0; i < theme.textStyles.size(); ++i)
    {
        SCOPED_TRACE (textStyleName (static_cast<TextStyleId> (i)));
        EXPECT_FLOAT_EQ (theme.textStyles[i].size, fallbackStyles[i].size);
        EXPECT_EQ (theme.textStyles[i].weight, fallbackStyles[i].weight);
        EXPECT_FLOAT_EQ (theme.textStyles[i].tracking, fallbackStyles[i].tracking);
        EXPECT_EQ (theme.textStyles[i].mono, fallbackStyles[i].mono);
    }

    EXPECT_DOUBLE_EQ (theme.motion.instant, 0.08);
    EXPECT_DOUBLE_EQ (theme.motion.hover, 0.16);
    EXPECT_DOUBLE_EQ (theme.motion.press, 0.09);
    EXPECT_DOUBLE_EQ (theme.motion.settle, 0.24);
    EXPECT_FALSE (theme.isLight);
    EXPECT_FALSE (theme.isDaylight);
}
}

// The expected values show the parser reads what it can rather than rejecting malformed input.
TEST (ParseColour, Forms)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };

    // "rgba(300,2,3,2)" keeps 300's low byte, 44, which is 0x2c. A missing alpha, a missing
    // closing parenthesis or the rgb form all give transparent black.
    const Case cases[] = {
        { "#1FBFAA", 0xff1fbfaa },
        { "#801FBFAA", 0x801fbfaa },
        { "  #0a0e13 ", 0xff0a0e13 },
        { "#12", 0x00000012 },               // not six digits: read as it stands
        { "#1x2y3z4a", 0x0001234a },         // non-digits skipped
        { "#112233445566", 0x33445566 },     // the last eight digits count
        { "rgba(31,191,170,.38)", 0x611fbfaa }, // round (0.38 * 255) = 97
        { "RGBA(1,2,3,1)", 0xff010203 },
        { "rgba( 11, 15, 21, 0.96)", 0xf50b0f15 },
        { "rgba(300,2,3,2)", 0xff2c0203 },   // low 8 bits; alpha at or above 1
        { "rgba(1,2,3,-1)", 0x00010203 },
        { "rgba(0,0,0,0)", 0x00000000 },
        { "rgba(1,2,3)", 0x00000000 },
        { "rgba(1,2,3", 0x00000000 },
        { "rgb(1,2,3)", 0x00000000 },
        { "abc", 0x00000000 },
        { "", 0x00000000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseColour (c.text).getARGB(), c.argb) << c.text;
}

// A null var and a string are both not objects: nothing loads and the generation stays 0.
TEST (ThemeManager, WithoutTokenFileTheFallbacksStand)
{
    const ThemeManager theme { juce::var() };
    expectFallbacks (theme);
    EXPECT_EQ (theme.generation, 0);

    const ThemeManager notAnObject { juce::var ("text") };
    EXPECT_EQ (notAnObject.generation, 0);
}

// Loading the embedded file is one successful load, so the generation is 1.
TEST (ThemeManager, EmbeddedTokenFileEqualsTheFallbacks)
{
    const ThemeManager theme;
    expectFallbacks (theme);
    EXPECT_EQ (theme.generation, 1);

    // Every token, style and time is in the file, not merely left to the fallbacks.
    const auto& root = AssetStore::instance().getJson ("tokens.json");

    // Reads each token straight from the raw JSON, so a token absent from the file fails here
    // instead of passing on its fallback.
    for (int i = 0; i < colourTokenCount; ++i)
    {
        const auto name = colourTokenName (static_cast<ColourToken> (i));
        EXPECT_EQ (parseColour (root["color"][name]["value"].toString()).getARGB(), fallbackColours[i]) << name;
    }

    for (int i = 0; i < textStyleCount; ++i)
    {
        const auto* name = textStyleName (static_cast<TextStyleId> (i));
        const auto& style = root["type"][name];
        EXPECT_FLOAT_EQ (static_cast<float> (static_cast<double> (style["size"])), fallbackStyles[i].size) << name;
        EXPECT_EQ (static_cast<int> (style["weight"]), fallbackStyles[i].weight) << name;
        EXPECT_FLOAT_EQ (static_cast<float> (static_cast<double> (style["tracking"])), fallbackStyles[i].tracking) << name;
    }

    // Only presence is checked for motion times; their values are checked through expectFallbacks.
    for (const auto* name : { "instant", "hover", "press", "settle" })
        EXPECT_TRUE (root["motion"].hasProperty (name)) << name;

    // The groups the editor does not read are carried all the same, for the people and
    // tools that work on the design.
    for (const auto* name : { "$schema", "meta", "space", "radius", "shadow" })
        EXPECT_TRUE (root.hasProperty (name)) << name;

    // These motion entries are not among the four times the manager holds; they are checked only
    // for being in the file.
    for (const auto* name : { "ambient", "easeOut", "easeStandard" })
        EXPECT_TRUE (root["motion"].hasProperty (name)) << name;
}

TEST (ThemeManager, TokenFileRules)
{
    const auto root = juce::JSON::parse (R"json({
        "color": {
            "canvas": { "value": "rgba(0,0,0,0)" },
            "edge": { "value": "abc" },
            "steel": "#FFFFFF",
            "purple": { "note": "no value" },
            "danger": { "value": "#80112233" },
            "unknownToken": { "value": "#FFFFFF" }
        },
        "type": {
            "module": { "size": 20 },
            "preset": "not an object",
            "micro": { "size": "9px", "weight": "700", "tracking": 0.5 }
        },
        "motion": { "hover": 200 }
    })json");

    // A file with bad entries still counts as one load, giving generation 1.
    const ThemeManager theme { root };
    EXPECT_EQ (theme.colour (ColourToken::canvas).getARGB(), 0x00000000u); // explicit transparency is honoured
    EXPECT_EQ (theme.colour (ColourToken::edge).getARGB(), 0x3896b0cau);   // unparsable keeps the fallback
    EXPECT_EQ (theme.colour (ColourToken::steel).getARGB(), 0xff7a8a9au);  // not an object: skipped
    EXPECT_EQ (theme.colour (ColourToken::purple).getARGB(), 0xff8b5cf6u); // missing value: empty text
    EXPECT_EQ (theme.colour (ColourToken::danger).getARGB(), 0x80112233u);

    const auto& module = theme.style (TextStyleId::module);
    EXPECT_FLOAT_EQ (module.size, 20.0f);
    // A style given as an object replaces the whole style: the missing weight and tracking become
    // 0, not the fallbacks. The non-object preset entry is skipped and keeps its size of 22.
    EXPECT_EQ (module.weight, 0);
    EXPECT_FLOAT_EQ (module.tracking, 0.0f);
    EXPECT_FLOAT_EQ (theme.style (TextStyleId::preset).size, 22.0f);
    // "9px" reads as 9 and the string "700" as weight 700, so numeric text is accepted.
    EXPECT_FLOAT_EQ (theme.style (TextStyleId::micro).size, 9.0f);
    EXPECT_EQ (theme.style (TextStyleId::micro).weight, 700);
    // The value style is absent from the file, so it keeps its fallback, monospaced.
    EXPECT_TRUE (theme.style (TextStyleId::value).mono);

    // The file's 200 becomes 0.2, so motion times are divided by 1000; press, absent from the
    // file, keeps 0.09.
    EXPECT_DOUBLE_EQ (theme.motion.hover, 0.2);
    EXPECT_DOUBLE_EQ (theme.motion.press, 0.09);
    EXPECT_EQ (theme.generation, 1);
}
