#pragma once

#include "ThemeManager.h"

#include <unordered_map>

namespace vesperon::ui
{
// The font of a text style, from the embedded Roboto Condensed or Roboto Mono.
juce::Font themeFont (TextStyleId style);

// Roboto Condensed Regular, for sentences.
juce::Font plainFont (float height);

// The font with bold asked for. JUCE 7 drops a font's typeface when its style
// flags change, which would swap an embedded face for a system one; an embedded
// face already carries its weight, so it is kept as it is.
juce::Font withBold (const juce::Font& font);

// One laid-out caption: glyphs on a baseline at y = 0 starting at x = 0.
struct TrackedText
{
    juce::GlyphArrangement glyphs;
    float width = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
};

// Tracked layouts of every (style, text) pair drawn since the theme last changed.
class TextLayoutCache
{
public:
    static TextLayoutCache& instance();

    TextLayoutCache() = default;

    void clear();

    juce::CriticalSection lock;
    std::unordered_map<juce::String, TrackedText> layouts;
    int generation = -1;

    JUCE_DECLARE_NON_COPYABLE (TextLayoutCache)
};

// The cached layout, valid until the cache is next emptied; text must already be
// upper case.
const TrackedText& getTrackedText (const juce::String& text, TextStyleId style);

// Draws the text upper-cased in the current colour, letter-spaced by the style's
// tracking, placed by the justification; never clipped or shortened.
void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      TextStyleId style, juce::Justification justification);

float trackedTextWidth (const juce::String& text, TextStyleId style);

// Run by the last plug-in instance as it goes: the layouts, then the asset caches.
void clearUiCaches();
}
