#include "LayerCache.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace vesperon::ui
{
namespace
{
// The software renderer keeps the transform from user space to its pixels to itself.
// A pointer to its state member, named through a class derived from it, is one the
// language lets any code apply to the renderer; the class is never made.
struct SoftwareRendererTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    static std::optional<juce::AffineTransform> of (juce::LowLevelGraphicsContext& context)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);

        if (renderer == nullptr)
            return std::nullopt;

        const auto state = &SoftwareRendererTransform::stack;
        return (renderer->*state)->transform.getTransform();
    }
};

// JUCE flattens a curve into lines a little differently wherever its path starts, so a
// layer is always painted from its own origin: painted straight or into its image, its
// rounded corners come out the same.
void paintFromOrigin (juce::Graphics& g, juce::Rectangle<float> area, const LayerPainter& paint)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (area.getX(), area.getY()));
    paint (g, area.withZeroOrigin());
}
}

LayerKey& LayerKey::add (juce::uint32 word)
{
    if (count == capacity)
        overflowed = true;
    else
        words[static_cast<size_t> (count++)] = word;

    return *this;
}

LayerKey& LayerKey::add (float value)
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return add (bits);
}

LayerKey& LayerKey::add (const TextStyle& style)
{
    return add (style.size).add (style.weight).add (style.tracking).add (style.mono);
}

LayerKey& LayerKey::addTheme()
{
    const auto& theme = ThemeManager::instance();

    for (const auto& c : theme.colours)
        add (c);

    return add (theme.isLight).add (theme.isDaylight);
}

bool LayerKey::operator== (const LayerKey& other) const noexcept
{
    return count == other.count && overflowed == other.overflowed
        && std::equal (words.begin(), words.begin() + count, other.words.begin());
}

std::size_t LayerKey::hash() const noexcept
{
    std::uint64_t h = 1469598103934665603ull;

    for (int i = 0; i < count; ++i)
        h = (h ^ words[static_cast<size_t> (i)]) * 1099511628211ull;

    return static_cast<std::size_t> (h);
}

//==============================================================================
LayerCache& LayerCache::instance()
{
    // Never destroyed: it is made at the first paint, after the instance that paints,
    // so an instance that lives in a static (a benchmark's, a test program's) goes after
    // it at exit, and its teardown empties the cache then.
    static auto* cache = new LayerCache();
    return *cache;
}

void LayerCache::draw (juce::Graphics& g, juce::Rectangle<float> area, float reach, const LayerKey& key, const LayerPainter& paint,
                       LayerUse use)
{
    const auto opaque = use.opaque;

    // A layer inside one being painted into its image is in that image already.
    if (filling > 0)
    {
        paintFromOrigin (g, area, paint);
        return;
    }

    const auto device = SoftwareRendererTransform::of (g.getInternalContext());

    // Only a transform that keeps the pixel grid's axes maps the layer onto whole
    // pixels of an image.
    if (! device.has_value() || device->mat01 != 0.0f || device->mat10 != 0.0f || ! (device->mat00 > 0.0f)
        || ! (device->mat11 > 0.0f) || ! key.isComplete() || area.isEmpty())
    {
        paintFromOrigin (g, area, paint);
        return;
    }

    const auto layer = juce::AffineTransform::translation (area.getX(), area.getY()).followedBy (*device);
    const juce::Rectangle<float> local (area.getWidth(), area.getHeight());
    auto pixels = local.expanded (opaque ? 0.0f : reach).transformedBy (layer).getSmallestIntegerContainer();

    // Smoothing may touch the pixel beside an edge that falls on a pixel boundary.
    if (! opaque)
        pixels = pixels.expanded (1);

    if (pixels.isEmpty() || static_cast<std::int64_t> (pixels.getWidth()) * pixels.getHeight() > getPixelBudget())
    {
        paintFromOrigin (g, area, paint);
        return;
    }

    const auto painted = layer.translated (static_cast<float> (-pixels.getX()), static_cast<float> (-pixels.getY()));
    auto full = key;
    full.add (painted.mat00).add (painted.mat11).add (painted.mat02).add (painted.mat12);
    full.add (pixels.getWidth()).add (pixels.getHeight()).add (opaque);

    if (! full.isComplete())
    {
        paintFromOrigin (g, area, paint);
        return;
    }

    auto image = find (full);

    if (! image.isValid())
    {
        // Painting into an image and copying it costs more than painting straight, so a
        // layer gets its image only when it comes back: the sizes a resize drag passes
        // through, or a skin looked at in passing, are painted as they come.
        if (firstSight (full))
        {
            paintFromOrigin (g, area, paint);
            return;
        }

        // An opaque layer covers every pixel of its image itself.
        image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), ! opaque,
                             juce::SoftwareImageType());
        {
            juce::Graphics ig (image);
            ig.addTransform (painted);
            const juce::ScopedValueSetter<int> nested (filling, filling + 1);
            paint (ig, local);
        }

        keep (full, image, use.owner);
    }

    // Back in device space the image lands on whole pixels and is copied as it is.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (device->inverted());
    g.setColour (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::translation (static_cast<float> (pixels.getX()),
                                                                       static_cast<float> (pixels.getY())));
}

juce::Image LayerCache::find (const LayerKey& key)
{
    const juce::ScopedLock sl (lock);
    const auto it = entries.find (key);

    if (it == entries.end())
        return {};

    recency.splice (recency.begin(), recency, it->second);
    return it->second->image;
}

bool LayerCache::firstSight (const LayerKey& key)
{
    const juce::ScopedLock sl (lock);
    const auto hash = key.hash();

    // A hash shared by two keys only gives one of them its image a sight early.
    if (const auto it = sighted.find (hash); it != sighted.end())
    {
        sightings.erase (it->second);
        sighted.erase (it);
        return false;
    }

    sightings.push_front (hash);
    sighted.emplace (hash, sightings.begin());

    if (sightings.size() > maxSightings)
    {
        sighted.erase (sightings.back());
        sightings.pop_back();
    }

    return true;
}

void LayerCache::keep (const LayerKey& key, const juce::Image& image, const void* owner)
{
    const juce::ScopedLock sl (lock);
    ++filled;

    if (entries.count (key) != 0)
        return;

    if (owner != nullptr)
        if (const auto it = owned.find (owner); it != owned.end())
            erase (it->second);

    recency.push_front ({ key, image, owner });
    entries.emplace (key, recency.begin());
    held += static_cast<std::int64_t> (image.getWidth()) * image.getHeight();

    if (owner != nullptr)
        owned[owner] = recency.begin();

    evictBeyond (budget);
}

void LayerCache::erase (Position entry)
{
    held -= static_cast<std::int64_t> (entry->image.getWidth()) * entry->image.getHeight();
    entries.erase (entry->key);

    if (const auto it = owned.find (entry->owner); it != owned.end() && it->second == entry)
        owned.erase (it);

    recency.erase (entry);
}

void LayerCache::evictBeyond (std::int64_t pixels)
{
    while (held > pixels && ! recency.empty())
        erase (std::prev (recency.end()));
}

void LayerCache::clear()
{
    const juce::ScopedLock sl (lock);
    entries.clear();
    owned.clear();
    recency.clear();
    sighted.clear();
    sightings.clear();
    held = 0;
}

void LayerCache::setPixelBudget (std::int64_t pixels)
{
    const juce::ScopedLock sl (lock);
    budget = juce::jmax (pixels, static_cast<std::int64_t> (0));
    evictBeyond (budget);
}

std::int64_t LayerCache::getPixelBudget() const
{
    const juce::ScopedLock sl (lock);
    return budget;
}

std::int64_t LayerCache::pixelsHeld() const
{
    const juce::ScopedLock sl (lock);
    return held;
}

int LayerCache::layersHeld() const
{
    const juce::ScopedLock sl (lock);
    return static_cast<int> (entries.size());
}

int LayerCache::fills() const
{
    const juce::ScopedLock sl (lock);
    return filled;
}
}
