/*
 * Holds the built-in colour and text style tables, indexed by enum value, and fills a ThemeManager
 * from them before overriding each entry that the token file supplies. Construction applies the
 * tables first. loadTokens then reads the colour, type and motion groups, and any token the file
 * omits or gives in an unreadable form keeps its built-in value. Each load increments generation
 * so that cached text layouts are rebuilt. parseColour, alphaFromFraction and readSeconds turn the
 * file's strings and numbers into colours and seconds.
 */
#include "ThemeManager.h"

#include "AssetStore.h"

namespace vesperon::ui
{
namespace
{
// Pairs a token's key in the file's colour group with its built-in value; colourTokenName also
// returns this name.
struct ColourDefault
{
    const char* name;
    juce::uint32 argb;
};

// Indexed by ColourToken.
constexpr ColourDefault colourDefaults[colourTokenCount] = {
    { "canvas", 0xff0a0e13 },
    { "canvasRaised", 0xff151b23 },
    { "graphite900", 0xff04070a },
    { "graphite800", 0xff0d1218 },
    { "graphite700", 0xff232c37 },
    { "glass", 0xf50b0f15 },
    { "glassHover", 0xfa19202a },
    { "edge", 0x3896b0ca },
    { "edgeTop", 0x66cee4f6 },
    { "textPrimary", 0xffe4ecf3 },
    { "textSecondary", 0xffafbfcd },
    { "textTertiary", 0xff7f90a2 },
    { "accent300", 0xff9ef2e4 },
    { "accent400", 0xff52dcc8 },
    { "accent500", 0xff1fbfaa },
    { "steel", 0xff7a8a9a },
    { "purple", 0xff8b5cf6 },
    { "danger", 0xffe0475b },
    { "disabled", 0xff29313b },
    { "bakeliteDeep", 0xff030507 },
    { "bakeliteBase", 0xff121820 },
    { "bakeliteLift", 0xff36424f },
    { "ceramicFace", 0xffc8d5df },
    { "controlWell", 0xff020304 },
};

// Pairs a style's key in the file's type group with its built-in size, weight, tracking and mono
// flag.
struct StyleDefault
{
    const char* name;
    TextStyle style;
};

// Indexed by TextStyleId.
constexpr StyleDefault styleDefaults[textStyleCount] = {
    { "preset", { 22.0f, 900, 2.2f, false } },
    { "module", { 13.0f, 600, 1.3f, false } },
    { "control", { 11.0f, 600, 1.1f, false } },
    { "value", { 12.0f, 500, 0.4f, true } },
    { "micro", { 10.0f, 600, 1.0f, false } },
};
}

// A fraction of 0.2 gives 51; a fraction out of range is clamped before multiplying, so 1.5 gives
// 255 instead of wrapping past a byte.
juce::uint8 alphaFromFraction (double fraction)
{
    if (fraction <= 0.0)
        return 0;
    if (fraction >= 1.0)
        return 255;
    return static_cast<juce::uint8> (juce::roundToInt (fraction * 255.0));
}

// Both functions index their table by enum value, which relies on each table listing its entries
// in enum order.
const char* colourTokenName (ColourToken token) { return colourDefaults[static_cast<size_t> (token)].name; }
const char* textStyleName (TextStyleId style) { return styleDefaults[static_cast<size_t> (style)].name; }

ThemeManager& ThemeManager::instance()
{
    static ThemeManager theme;
    return theme;
}

// Delegates so that the embedded file goes through the same steps as any other token root.
ThemeManager::ThemeManager() : ThemeManager (AssetStore::instance().getJson ("tokens.json"))
{
}

ThemeManager::ThemeManager (const juce::var& tokenRoot)
{
    colours.fill (juce::Colour());
    textStyles.fill (TextStyle {});
    applyFallbacks();
    loadTokens (tokenRoot);
}

void ThemeManager::applyFallbacks()
{
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = juce::Colour (colourDefaults[i].argb);

    for (size_t i = 0; i < textStyles.size(); ++i)
        textStyles[i] = styleDefaults[i].style;
}

void ThemeManager::loadTokens()
{
    loadTokens (AssetStore::instance().getJson ("tokens.json"));
}

void ThemeManager::loadTokens (const juce::var& root)
{
    // A root that is not an object leaves every value as it was and does not bump generation.
    auto* rootObject = root.getDynamicObject();

    if (rootObject == nullptr)
        return;

    if (auto* colourGroup = rootObject->getProperty ("color").getDynamicObject())
    {
        for (size_t i = 0; i < colours.size(); ++i)
        {
            // A token missing from the group, or not given as an object, keeps its current value.
            const auto entry = colourGroup->getProperty (colourDefaults[i].name);

            if (entry.getDynamicObject() == nullptr)
                continue;

            const auto text = entry.getProperty ("value", juce::var()).toString();
            const auto parsed = parseColour (text);

            // A text that does not parse comes back transparent; only an explicit
            // zero alpha may make a token transparent.
            if (parsed.getAlpha() != 0 || text.contains ("0)"))
                colours[i] = parsed;
        }
    }

    if (auto* typeGroup = rootObject->getProperty ("type").getDynamicObject())
    {
        for (size_t i = 0; i < textStyles.size(); ++i)
        {
            if (auto* styleObject = typeGroup->getProperty (styleDefaults[i].name).getDynamicObject())
            {
                // A style object that is present overwrites all three fields, and a property it
                // lacks reads as zero, since an empty var converts to 0.
                textStyles[i].size = static_cast<float> (static_cast<double> (styleObject->getProperty ("size")));
                textStyles[i].weight = static_cast<int> (styleObject->getProperty ("weight"));
                textStyles[i].tracking = static_cast<float> (static_cast<double> (styleObject->getProperty ("tracking")));
            }
        }
    }

    // The file carries no mono flag.
    style (TextStyleId::value).mono = true;

    if (auto* motionGroup = rootObject->getProperty ("motion").getDynamicObject())
    {
        // Each timing is read in milliseconds and keeps its current value when absent.
        motion.instant = readSeconds (*motionGroup, "instant", motion.instant);
        motion.hover = readSeconds (*motionGroup, "hover", motion.hover);
        motion.press = readSeconds (*motionGroup, "press", motion.press);
        motion.settle = readSeconds (*motionGroup, "settle", motion.settle);
    }

    // getTrackedText compares this counter with its own and clears its layouts when the two
    // differ.
    ++generation;
}

juce::Colour parseColour (const juce::String& input)
{
    const auto text = input.trim();

    if (text.startsWithIgnoreCase ("rgba"))
    {
        // The parts are taken between the first "(" and the first ")" and split on commas. Each
        // colour channel keeps only its low byte, so 300 becomes 44, and the fourth part is a 0 to
        // 1 alpha fraction.
        const auto inner = text.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false);
        juce::StringArray parts;
        parts.addTokens (inner, ",", "");

        // With fewer than four parts the text falls through, and since it does not start with "#"
        // it comes back transparent.
        if (parts.size() >= 4)
        {
            const auto channel = [&] (int i) { return static_cast<juce::uint8> (parts[i].trimStart().getIntValue() & 0xff); };
            return juce::Colour (channel (0), channel (1), channel (2), alphaFromFraction (parts[3].trimStart().getDoubleValue()));
        }
    }

    if (text.startsWith ("#"))
    {
        auto digits = text.substring (1);

        // Six digits get an opaque alpha prefixed, so "#123456" becomes ff123456; eight digits are
        // read with the alpha first.
        if (digits.length() == 6)
            digits = "ff" + digits;

        return juce::Colour (static_cast<juce::uint32> (digits.getHexValue32()));
    }

    return {};
}

double readSeconds (const juce::DynamicObject& object, const juce::Identifier& name, double defaultSeconds)
{
    // A property that holds a method falls back to the default; a value of 160 milliseconds gives
    // 0.16.
    if (object.hasProperty (name) && ! object.hasMethod (name))
        return static_cast<double> (object.getProperty (name)) * 0.001;

    return defaultSeconds;
}
}
