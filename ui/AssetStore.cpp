/*
 * Serves embedded resources by file name through one shared store. Images and JSON are decoded
 * once and cached, misses included, while SVG drawables are parsed anew on every call. getFont
 * tries an embedded typeface for the family and weight first, then the first installed family from
 * a mono or sans candidate list, then an embedded fallback family, and finally the default
 * sans-serif. One lock guards the caches, the typeface loads and the resolved-family map.
 */
#include "AssetStore.h"

#include "EmbeddedResources.h"

namespace vesperon::ui
{
namespace
{
// Search order for families whose name contains "Mono": the first installed one wins.
const char* const monoCandidates[] = {
    "Roboto Mono", "Geist Mono", "SF Mono", "SFMono-Regular", "Menlo",
    "Cascadia Mono", "Consolas", "DejaVu Sans Mono", "Liberation Mono"
};

const char* const sansCandidates[] = {
    "Roboto Condensed", "Roboto", "Inter", "SF Pro Display", "SF Pro Text", "Helvetica Neue",
    "Segoe UI Variable Display", "Segoe UI", "Ubuntu", "DejaVu Sans", "Liberation Sans"
};

juce::String weightSuffix (int weight)
{
    // Maps weights to file-name suffixes: 700 gives "-SemiBold" and 400 gives "-Regular".
    if (weight >= 800)
        return "-Black";
    if (weight >= 600)
        return "-SemiBold";
    if (weight >= 500)
        return "-Medium";
    return "-Regular";
}

juce::String styleNameForWeight (int weight)
{
    if (weight >= 800)
        return "Black";
    if (weight >= 600)
        return "SemiBold";
    if (weight >= 500)
        return "Medium";
    // Below 500 the style is empty and getFont builds a plain font.
    return {};
}

juce::String typefaceKey (const juce::String& family, int weight)
{
    // Family "Roboto" at weight 500 gives the key "Roboto/500".
    return family + "/" + juce::String (weight);
}

// The cached value under the key, made (misses included) on first request.
template <typename Value, typename Make>
const Value& cachedOrMade (std::unordered_map<juce::String, Value>& cache, const juce::String& key, Make&& make)
{
    if (auto it = cache.find (key); it != cache.end())
        return it->second;

    // A failed make is stored too, so a missing resource is searched only once. References to
    // unordered_map elements stay valid across rehashing, so the returned reference survives later
    // insertions.
    return cache.emplace (key, make()).first->second;
}
}

AssetStore& AssetStore::instance()
{
    // Function-local static: built on first use.
    static AssetStore store;
    return store;
}

const char* AssetStore::findResource (const juce::String& fileName, int& size)
{
    // Linear search over the embedded file names, then a lookup by the matching resource name.
    for (int i = 0; i < EmbeddedResources::resourceCount; ++i)
        if (fileName == EmbeddedResources::fileNames[i])
            return EmbeddedResources::getNamedResource (EmbeddedResources::resourceNames[i], size);

    // A miss reports size 0 and null.
    size = 0;
    return nullptr;
}

const juce::Image& AssetStore::getImage (const juce::String& fileName)
{
    // The lock is held across decoding, so two threads cannot decode the same image twice.
    const juce::ScopedLock sl (lock);

    return cachedOrMade (images, fileName, [&fileName]
    {
        juce::Image image;
        int size = 0;

        // Data under 5 bytes is not handed to the format probe, and the empty image is cached.
        if (auto* data = findResource (fileName, size); data != nullptr && size >= 5)
        {
            // Reads the embedded bytes in place, without copying them.
            juce::MemoryInputStream stream (data, static_cast<size_t> (size), false);

            // Tries PNG, JPEG and GIF in turn, rewinding after each test.
            if (auto* format = juce::ImageFileFormat::findImageFormatForStream (stream))
                image = format->decodeImage (stream);
        }

        return image;
    });
}

// Not cached and not locked: each call returns a new Drawable the caller owns.
std::unique_ptr<juce::Drawable> AssetStore::loadDrawable (const juce::String& fileName) const
{
    int size = 0;
    auto* data = findResource (fileName, size);

    if (data == nullptr || size < 1)
        return nullptr;

    // Text that is not XML yields null.
    if (auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (data, size)))
        return juce::Drawable::createFromSVG (*xml);

    return nullptr;
}

const juce::var& AssetStore::getJson (const juce::String& fileName)
{
    const juce::ScopedLock sl (lock);

    return cachedOrMade (jsonValues, fileName, [&fileName]
    {
        juce::var value;
        int size = 0;

        if (auto* data = findResource (fileName, size); data != nullptr && size >= 1)
            if (juce::JSON::parse (juce::String::fromUTF8 (data, size), value).failed())
                value = juce::var();

        return value;
    });
}

juce::Typeface::Ptr AssetStore::loadEmbeddedTypeface (const juce::String& family, int weight) const
{
    // "Roboto Mono" at weight 600 gives the stem "RobotoMono-SemiBold", tried first as .ttf and
    // then as .otf.
    const auto stem = family.removeCharacters (" ") + weightSuffix (weight);

    for (const auto* extension : { ".ttf", ".otf" })
    {
        int size = 0;

        if (auto* data = findResource (stem + extension, size); data != nullptr && size >= 1)
            return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    }

    return nullptr;
}

juce::String AssetStore::resolveFamily (const juce::String& family)
{
    const juce::ScopedLock sl (lock);

    // Each family is resolved only once, and an empty result is cached as well.
    if (auto it = resolvedFamilies.find (family); it != resolvedFamilies.end())
        return it->second;

    // Counts how often the installed-font list was scanned.
    ++enumerations;
    const auto installed = juce::Font::findAllTypefaceNames();
    juce::String chosen;

    const auto pick = [&] (const auto& candidates)
    {
        for (const auto* candidate : candidates)
        {
            if (installed.contains (candidate, false))
            {
                chosen = candidate;
                return;
            }
        }
    };

    // The requested family chooses the candidate list but is not itself looked up.
    if (family.contains ("Mono"))
        pick (monoCandidates);
    else
        pick (sansCandidates);

    resolvedFamilies.emplace (family, chosen);
    return chosen;
}

// Does not lock itself. getFont calls it only inside locked blocks.
juce::Typeface::Ptr AssetStore::cachedTypeface (const juce::String& family, int weight)
{
    return cachedOrMade (typefaces, typefaceKey (family, weight), [&] { return loadEmbeddedTypeface (family, weight); });
}

juce::Font AssetStore::getFont (const juce::String& family, float height, int weight, const juce::String& fallbackFamily)
{
    {
        const juce::ScopedLock sl (lock);

        // The lock scope ends before resolveFamily, which takes the lock on its own.
        if (auto face = cachedTypeface (family, weight))
            return juce::Font (face).withHeight (height);
    }

    const auto name = resolveFamily (family);

    if (name.isNotEmpty())
    {
        const auto style = styleNameForWeight (weight);
        auto font = style.isEmpty() ? juce::Font (name, height, juce::Font::plain)
                                    : juce::Font (name, style, height);

        // A style the installed family lacks may have resolved to another family.
        if (auto face = font.getTypefacePtr(); face != nullptr && face->getName() != name)
            return juce::Font (name, height, juce::Font::plain);

        return font;
    }

    // Reached only when no candidate family is installed.
    if (fallbackFamily.isNotEmpty())
    {
        const juce::ScopedLock sl (lock);

        if (auto face = cachedTypeface (fallbackFamily, weight))
            return juce::Font (face).withHeight (height);
    }

    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
}

// Resolved family names are kept. References returned earlier by getImage or getJson must not be
// used after this call.
void AssetStore::clearAll()
{
    const juce::ScopedLock sl (lock);
    images.clear();
    jsonValues.clear();
    typefaces.clear();
}
}
