/*
 * Builds fonts for the theme's text styles and draws upper-cased, letter-spaced captions. A style
 * with zero tracking is drawn and measured straight from its font. Any other style goes through
 * getTrackedText, which lays the text out letter by letter and keeps the result in a shared
 * least-recently-used cache held under the cache's lock. The cache is emptied whenever the theme's
 * generation has moved since it was last filled, so a skin or token change shows on the next draw.
 */
#include "TextStyles.h"

#include "AssetStore.h"
#include "LayerCache.h"

namespace vesperon::ui
{
juce::Font themeFont (TextStyleId style)
{
    const auto& s = ThemeManager::instance().style (style);

    // Mono styles ignore the style's weight and always take weight 400.
    if (s.mono)
        return AssetStore::instance().getFont ("Roboto Mono", s.size, 400, "RobotoMono");

    return AssetStore::instance().getFont ("Roboto Condensed", s.size, s.weight, "RobotoCondensed");
}

juce::Font plainFont (float height)
{
    return AssetStore::instance().getFont ("Roboto Condensed", height, 400, {});
}

juce::Font withBold (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    if (name.startsWith ("Roboto Condensed") || name.startsWith ("Roboto Mono"))
        return font;

    return font.boldened();
}

TextLayoutCache& TextLayoutCache::instance()
{
    static TextLayoutCache cache;
    return cache;
}

void TextLayoutCache::clear()
{
    const juce::ScopedLock sl (lock);
    layouts.clear();
    recency.clear();
    // With generation at -1, the next getTrackedText call takes the theme's current generation as
    // its own.
    generation = -1;
}

const TrackedText& getTrackedText (const juce::String& text, TextStyleId style)
{
    auto& cache = TextLayoutCache::instance();
    const juce::ScopedLock sl (cache.lock);

    const auto themeGeneration = ThemeManager::instance().generation;

    // A skin change or a token reload bumps the theme generation, and every cached layout is then
    // dropped at once.
    if (themeGeneration != cache.generation)
    {
        cache.layouts.clear();
        cache.recency.clear();
        cache.generation = themeGeneration;
    }

    // The newline keeps the style number apart from the text: style 3 with the text "12.5" gives
    // the key "3\n12.5".
    auto key = juce::String (static_cast<int> (style)) + "\n" + text;

    if (auto it = cache.layouts.find (key); it != cache.layouts.end())
    {
        // splice moves the node to the front without copying it or invalidating the map's
        // iterators, which marks the entry as the most recently used.
        cache.recency.splice (cache.recency.begin(), cache.recency, it->second);
        return it->second->layout;
    }

    const auto font = themeFont (style);
    const auto tracking = ThemeManager::instance().style (style).tracking;

    TrackedText layout;
    layout.ascent = font.getAscent();
    layout.descent = font.getHeight() - layout.ascent;

    // Letter by letter, each advanced by its own width plus the tracking: kerning
    // between letters is deliberately not applied.
    float x = 0.0f;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const juce::String letter = juce::String::charToString (p.getAndAdvance());
        layout.glyphs.addCurtailedLineOfText (font, letter, x, 0.0f, 1.0e10f, false);

        juce::GlyphArrangement scratch;
        scratch.addCurtailedLineOfText (font, letter, 0.0f, 0.0f, 1.0e10f, false);
        // Each letter is measured on its own, with whitespace included so that a space still moves
        // x.
        x += scratch.getBoundingBox (0, -1, true).getWidth() + tracking;
    }

    // Tracking goes only between letters: "AB" with widths 7 and 8 and tracking 1.1 leaves x at
    // 17.2, and the width becomes 16.1.
    if (text.isNotEmpty())
        x -= tracking;

    layout.width = juce::jmax (x, 0.0f);

    cache.recency.push_front ({ key, std::move (layout) });
    cache.layouts.emplace (std::move (key), cache.recency.begin());

    // When the 513th entry arrives, the entry at the back, used longest ago, leaves both the map
    // and the list; the new entry sits at the front, so it is never the one removed.
    if (cache.layouts.size() > TextLayoutCache::maxLayouts)
    {
        cache.layouts.erase (cache.recency.back().key);
        cache.recency.pop_back();
    }

    return cache.recency.front().layout;
}

void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      TextStyleId style, juce::Justification justification)
{
    if (text.isEmpty())
        return;

    const auto upper = text.toUpperCase();

    // Untracked styles skip the cache and let the font space the letters itself.
    if (ThemeManager::instance().style (style).tracking == 0.0f)
    {
        g.setFont (themeFont (style));
        g.drawText (upper, area, justification, false);
        return;
    }

    const auto& layout = getTrackedText (upper, style);

    float x = area.getX();

    // Centred text in an area at x 10 that is 100 wide, with a layout 40 wide, starts at x 40.
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getX() + (area.getWidth() - layout.width) / 2.0f;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - layout.width;

    // The default centres the ascent and descent: an area at y 0 that is 20 high, with ascent 9
    // and descent 3, puts the baseline at 13.
    float baseline = area.getY() + area.getHeight() / 2.0f + (layout.ascent - layout.descent) / 2.0f;

    if (justification.testFlags (juce::Justification::top))
        baseline = area.getY() + layout.ascent;
    else if (justification.testFlags (juce::Justification::bottom))
        baseline = area.getBottom() - layout.descent;

    // The glyphs were laid out on a baseline at y 0, so a single translation places them.
    layout.glyphs.draw (g, juce::AffineTransform::translation (x, baseline));
}

float trackedTextWidth (const juce::String& text, TextStyleId style)
{
    // Upper-casing here matches what drawTrackedText draws, so the width fits the drawn caption.
    const auto upper = text.toUpperCase();

    if (ThemeManager::instance().style (style).tracking == 0.0f)
        return themeFont (style).getStringWidthFloat (upper);

    return getTrackedText (upper, style).width;
}

void clearUiCaches()
{
    TextLayoutCache::instance().clear();
    AssetStore::instance().clearAll();
    LayerCache::instance().clear();
}
}
