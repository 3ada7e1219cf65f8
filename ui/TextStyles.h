#pragma once

#include "ThemeManager.h"

#include <cstddef>
#include <list>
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

// Tracked layouts of the (style, text) pairs drawn most recently since the theme last
// changed.
//
// The captions of the whole editor are a few hundred texts at most, but value texts
// are not: a host automating a continuous parameter shows a new one on nearly every
// frame (the display's gap is written to six digits), and each layout holds a glyph
// per letter, several kilobytes. So the cache keeps the maxLayouts texts drawn or
// measured most recently and lets the one used longest ago go when a new one comes.
class TextLayoutCache
{
public:
    static TextLayoutCache& instance();

    TextLayoutCache() = default;

    void clear();

    static constexpr std::size_t maxLayouts = 512;

    struct Entry
    {
        juce::String key;
        TrackedText layout;
    };

    juce::CriticalSection lock;
    std::list<Entry> recency;   // the most recently used first
    std::unordered_map<juce::String, std::list<Entry>::iterator> layouts;
    int generation = -1;

    JUCE_DECLARE_NON_COPYABLE (TextLayoutCache)
};

// The cached layout, valid until the cache is next emptied or lays out another text;
// text must already be upper case.
const TrackedText& getTrackedText (const juce::String& text, TextStyleId style);

// Draws the text upper-cased in the current colour, letter-spaced by the style's
// tracking, placed by the justification; never clipped or shortened.
void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      TextStyleId style, juce::Justification justification);

float trackedTextWidth (const juce::String& text, TextStyleId style);

// Run by the last plug-in instance as it goes: the layouts, the asset caches, then
// the painted layers.
void clearUiCaches();
}
