#pragma once

#include "ThemeManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

namespace vesperon::ui
{
// The layers that are painted through the cache. Each names its own key words.
enum class LayerKind
{
    glassPanel,
    glassCard,
    knobBody,
    knobCap,
    buttonGlass,
    buttonSwitch,
    displayGround,
    editorBackdrop
};

// Everything a layer's pixels depend on besides the device transform it is painted
// under: its kind, its sizes and flags, and every colour its painter reads, as those
// colours stand when it is drawn. So a skin, an accent scope or anything else that
// changes a colour gives another key, never a stale picture.
class LayerKey
{
public:
    explicit LayerKey (LayerKind kind) { add (static_cast<int> (kind)); }

    LayerKey& add (juce::uint32 word);
    LayerKey& add (int value) { return add (static_cast<juce::uint32> (value)); }
    LayerKey& add (bool value) { return add (value ? 1u : 0u); }
    LayerKey& add (float value);
    LayerKey& add (juce::Colour colour) { return add (colour.getARGB()); }
    LayerKey& add (ColourToken token) { return add (ThemeManager::instance().colour (token)); }
    LayerKey& add (const TextStyle& style);

    // Every colour of the theme and its light flags, for a layer that reads many.
    LayerKey& addTheme();

    // A key that ran out of room names no layer: such a layer is painted straight.
    bool isComplete() const noexcept { return ! overflowed; }

    bool operator== (const LayerKey& other) const noexcept;
    std::size_t hash() const noexcept;

    static constexpr int capacity = 64;

private:
    std::array<juce::uint32, capacity> words {};
    int count = 0;
    bool overflowed = false;
};

struct LayerKeyHash
{
    std::size_t operator() (const LayerKey& key) const noexcept { return key.hash(); }
};

// Paints a layer into the area it is given, in the graphics context's user space.
using LayerPainter = std::function<void (juce::Graphics&, juce::Rectangle<float>)>;

// How a layer is kept. An opaque layer covers its whole area with opaque colour and
// reaches no further: it is kept without alpha. A layer with an owner is one whose key
// follows values that keep moving (a size being dragged, the time scale of each new
// render): the owner's newest image replaces the one it had, so the images of values
// gone by are not kept. Owned layers of equal keys are still shared.
struct LayerUse
{
    bool opaque = false;
    const void* owner = nullptr;
};

// What does not change from frame to frame (glass, knob bodies, the display's ground,
// the editor's backdrop), painted once into an image of exactly the device pixels it
// covers and copied from then on. The image is painted under the context's own
// transform, less a whole number of pixels, so it is neither resampled nor blurred and
// matches what painting straight would give, to the rounding of the compositing; the
// transform's scale and the fraction of a pixel the layer starts at belong to the key.
//
// A layer is painted straight the first time it is asked for and gets its image the
// second time. The cache is process-wide, so the cards, tiles and knobs of one size
// share an image, and so do editors of the same size and skin; the images used longest
// ago go once they hold more than the budget. A layer larger than the budget, one in a
// context other than the software renderer, or one under a rotated transform is painted
// straight. Painting is message thread only; the lock keeps the last instance's teardown
// safe beside it.
class LayerCache
{
public:
    static LayerCache& instance();

    LayerCache() = default;

    // Draws the layer that paint draws into area; reach is how far (in user units)
    // beyond area it may paint.
    void draw (juce::Graphics& g, juce::Rectangle<float> area, float reach, const LayerKey& key, const LayerPainter& paint,
               LayerUse use = {});

    void clear();

    // In pixels of the images kept; 0 keeps none, and every layer is painted straight.
    void setPixelBudget (std::int64_t pixels);
    std::int64_t getPixelBudget() const;

    std::int64_t pixelsHeld() const;
    int layersHeld() const;

    // Layers painted into a new image since the process started.
    int fills() const;

    // Two editors at 2.0, every layer of each.
    static constexpr std::int64_t defaultPixelBudget = 12 * 1024 * 1024;

private:
    struct Entry
    {
        LayerKey key;
        juce::Image image;
        const void* owner = nullptr;
    };

    using Position = std::list<Entry>::iterator;

    juce::Image find (const LayerKey& key);
    bool firstSight (const LayerKey& key);
    void keep (const LayerKey& key, const juce::Image& image, const void* owner);
    void erase (Position entry);
    void evictBeyond (std::int64_t pixels);

    mutable juce::CriticalSection lock;
    std::list<Entry> recency;   // the most recently drawn first
    std::unordered_map<LayerKey, Position, LayerKeyHash> entries;
    std::unordered_map<const void*, Position> owned;

    // The hashes of the layers seen once and not kept yet, the most recent first.
    static constexpr std::size_t maxSightings = 1024;
    std::list<std::size_t> sightings;
    std::unordered_map<std::size_t, std::list<std::size_t>::iterator> sighted;
    std::int64_t budget = defaultPixelBudget;
    std::int64_t held = 0;
    int filled = 0;
    int filling = 0;   // message thread, as painting is

    JUCE_DECLARE_NON_COPYABLE (LayerCache)
};

// A control's state amount (hover, press, toggle) worth a layer of its own: one at
// either end. An amount on its way between changes on every frame of its animation.
inline bool atRest (float amount) noexcept
{
    return amount == 0.0f || amount == 1.0f;
}

inline void drawLayer (juce::Graphics& g, juce::Rectangle<float> area, float reach, const LayerKey& key,
                       const LayerPainter& paint, LayerUse use = {})
{
    LayerCache::instance().draw (g, area, reach, key, paint, use);
}
}
