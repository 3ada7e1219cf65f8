#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vesperon::ui
{
// The colour tokens, in the order of the token file's walk.
enum class ColourToken
{
    canvas,
    canvasRaised,
    graphite900,
    graphite800,
    graphite700,
    glass,
    glassHover,
    edge,
    edgeTop,
    textPrimary,
    textSecondary,
    textTertiary,
    accent300,
    accent400,
    accent500,
    steel,
    purple,
    danger,
    disabled,
    bakeliteDeep,
    bakeliteBase,
    bakeliteLift,
    ceramicFace,
    controlWell
};

constexpr int colourTokenCount = 24;

enum class TextStyleId
{
    preset,
    module,
    control,
    value,
    micro
};

constexpr int textStyleCount = 5;

// The name a token or style has in the token file.
const char* colourTokenName (ColourToken token);
const char* textStyleName (TextStyleId style);

struct TextStyle
{
    float size = 13.0f;     // font height in pixels
    int weight = 500;       // 400 regular, 500 medium, 600 semibold, 900 black
    float tracking = 0.0f;  // pixels after every letter but the last
    bool mono = false;
};

// The editor's design tokens, shared by every editor of the process. Painters read
// the public members at paint time; only skins and accent scopes write them after
// construction, always on the message thread.
class ThemeManager
{
public:
    static ThemeManager& instance();

    // Built-in defaults, then the fallbacks, then the embedded token file.
    ThemeManager();

    // The same steps with another parsed token file in place of the embedded one.
    explicit ThemeManager (const juce::var& tokenRoot);

    struct Motion
    {
        double instant = 0.08;
        double hover = 0.16;
        double press = 0.09;
        double settle = 0.24;
    };

    std::array<juce::Colour, colourTokenCount> colours;
    std::array<TextStyle, textStyleCount> textStyles;
    Motion motion;
    bool isLight = false;
    bool isDaylight = false;
    int generation = 0;

    juce::Colour& colour (ColourToken t) { return colours[static_cast<size_t> (t)]; }
    juce::Colour colour (ColourToken t) const { return colours[static_cast<size_t> (t)]; }
    TextStyle& style (TextStyleId s) { return textStyles[static_cast<size_t> (s)]; }
    const TextStyle& style (TextStyleId s) const { return textStyles[static_cast<size_t> (s)]; }

    void applyFallbacks();
    void loadTokens();

private:
    void loadTokens (const juce::var& root);

    JUCE_DECLARE_NON_COPYABLE (ThemeManager)
};

// An alpha byte from a fraction: 0 at or below 0, 255 at or above 1, else rounded.
juce::uint8 alphaFromFraction (double fraction);

// "#RRGGBB", "#AARRGGBB" or "rgba(r,g,b,a)"; transparent black for anything else.
juce::Colour parseColour (const juce::String& text);

// The property in milliseconds as seconds, or the default when it is absent.
double readSeconds (const juce::DynamicObject& object, const juce::Identifier& name, double defaultSeconds);
}
