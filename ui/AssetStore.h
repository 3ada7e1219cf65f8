#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>

namespace vesperon::ui
{
// The process-wide cache in front of the embedded files. Every cache access holds
// the lock, so any thread may call in; misses are cached too, so a missing name is
// searched once per cache lifetime.
class AssetStore
{
public:
    static AssetStore& instance();

    AssetStore() = default;

    // Valid until the next clearAll.
    const juce::Image& getImage (const juce::String& fileName);
    const juce::var& getJson (const juce::String& fileName);

    // A new drawable from an embedded SVG on every call; not cached.
    std::unique_ptr<juce::Drawable> loadDrawable (const juce::String& fileName) const;

    juce::Font getFont (const juce::String& family, float height, int weight, const juce::String& fallbackFamily);
    juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& family, int weight) const;

    // The installed family standing in for a family, or the empty text.
    juce::String resolveFamily (const juce::String& family);

    // The embedded file of that exact (case-sensitive) name, or null and 0.
    static const char* findResource (const juce::String& fileName, int& size);

    // Empties the images, JSON values and typefaces; the resolved families stay,
    // since the installed fonts do not change while the process runs.
    void clearAll();

    // How many times the installed families were enumerated; lets callers see the
    // family cache at work.
    int familyEnumerations() const { return enumerations; }

private:
    juce::CriticalSection lock;
    std::unordered_map<juce::String, juce::Image> images;
    std::unordered_map<juce::String, juce::var> jsonValues;
    std::unordered_map<juce::String, juce::Typeface::Ptr> typefaces;
    std::unordered_map<juce::String, juce::String> resolvedFamilies;
    int enumerations = 0;

    juce::Typeface::Ptr cachedTypeface (const juce::String& family, int weight);

    JUCE_DECLARE_NON_COPYABLE (AssetStore)
};
}
