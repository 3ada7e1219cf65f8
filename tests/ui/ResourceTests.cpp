/*
 * Checks the generated resource table against a fixed catalogue, then the AssetStore caches built
 * on it. The catalogue test walks every index. It compares the generated resource and file names
 * in order, and it requires the lookups by resource name and by file name to return the same
 * pointer and the listed byte count. The miss and hash tests pin what a failed lookup reports and
 * how names are hashed. The AssetStore tests share the process-wide instance, so images, JSON and
 * fonts cached by one test may already be present in the next.
 */
#include "AssetStore.h"
#include "EmbeddedResources.h"

#include <gtest/gtest.h>

#include <set>

using namespace vesperon;
using vesperon::ui::AssetStore;

namespace
{
// One expected table entry: the generated identifier, the file name the store is searched with,
// and the exact byte count. Row order must match the generated arrays index by index.
struct CatalogueRow
{
    const char* resourceName;
    const char* fileName;
    int size;
};

// Our files' sizes: the fonts are the published Roboto Condensed and Roboto Mono
// builds, the pictures come from scripts/make_images.py.
const CatalogueRow catalogue[] = {
    { "ulvakhexbolt_png", "ulvak-hex-bolt.png", 3414 },
    { "check_svg", "check.svg", 238 },
    { "chevron_svg", "chevron.svg", 229 },
    { "close_svg", "close.svg", 236 },
    { "icon_chaos_svg", "icon_chaos.svg", 241 },
    { "icon_destroy_svg", "icon_destroy.svg", 258 },
    { "icon_dice_svg", "icon_dice.svg", 381 },
    { "icon_motion_svg", "icon_motion.svg", 238 },
    { "icon_simple_svg", "icon_simple.svg", 254 },
    { "info_svg", "info.svg", 266 },
    { "loop_svg", "loop.svg", 267 },
    { "menu_svg", "menu.svg", 196 },
    { "play_svg", "play.svg", 192 },
    { "power_svg", "power.svg", 245 },
    { "record_svg", "record.svg", 136 },
    { "redo_svg", "redo.svg", 229 },
    { "reset_svg", "reset.svg", 245 },
    { "settings_svg", "settings.svg", 345 },
    { "stop_svg", "stop.svg", 165 },
    { "undo_svg", "undo.svg", 226 },
    { "tokens_json", "tokens.json", 2769 },
    { "chassis_grain_png", "chassis_grain.png", 4263 },
    { "chassis_grain2x_png", "chassis_grain@2x.png", 15767 },
    { "RobotoCondensedRegular_ttf", "RobotoCondensed-Regular.ttf", 144848 },
    { "RobotoCondensedMedium_ttf", "RobotoCondensed-Medium.ttf", 144884 },
    { "RobotoCondensedSemiBold_ttf", "RobotoCondensed-SemiBold.ttf", 145480 },
    { "RobotoCondensedBlack_ttf", "RobotoCondensed-Black.ttf", 146112 },
    { "RobotoMonoRegular_ttf", "RobotoMono-Regular.ttf", 87540 },
    { "OFL_txt", "OFL.txt", 4393 },
};
}

TEST (EmbeddedResources, CatalogueOrderNamesSizesAndTotal)
{
    // This check is fatal and comes first because the loop indexes catalogue with the generated
    // count, so a longer generated table would read past the array.
    ASSERT_EQ (std::size (catalogue), static_cast<size_t> (EmbeddedResources::resourceCount));

    long total = 0;
    // The set drops equal values, so its final size equals the row count only if no two names hash
    // alike.
    std::set<std::int32_t> hashes;

    for (int i = 0; i < EmbeddedResources::resourceCount; ++i)
    {
        const auto& row = catalogue[i];
        SCOPED_TRACE (row.fileName);
        EXPECT_STREQ (EmbeddedResources::resourceNames[i], row.resourceName);
        EXPECT_STREQ (EmbeddedResources::fileNames[i], row.fileName);

        // Both outputs start at -1, a value no lookup reports, so a lookup that returns without
        // writing the size fails the comparisons below.
        int byName = -1, byFile = -1;
        const auto* a = EmbeddedResources::getNamedResource (row.resourceName, byName);
        const auto* b = AssetStore::findResource (row.fileName, byFile);
        ASSERT_NE (a, nullptr);
        // The same pointer from both paths shows that the file-name lookup lands on the very entry
        // the resource-name lookup returns.
        EXPECT_EQ (a, b);
        EXPECT_EQ (byName, row.size);
        EXPECT_EQ (byFile, row.size);

        hashes.insert (EmbeddedResources::hashName (row.resourceName));
        total += byName;
    }

    // The hash alone selects an entry, so the catalogue's hashes must differ.
    EXPECT_EQ (hashes.size(), std::size (catalogue));
    // Each byName already equals its row's size, so this pins the sum of the catalogue column
    // itself; changing one row's size means changing this figure too.
    EXPECT_EQ (total, 704057);
}

TEST (EmbeddedResources, LookupMisses)
{
    // A name plus the lookup it is sent to: AssetStore::findResource when byFileName is set,
    // otherwise the resource-name lookup.
    struct Miss
    {
        const char* name;
        bool byFileName;
    };

    const Miss misses[] = {
        { "Play.svg", true },     // file names compare case-sensitively
        { "play_svg", true },     // a resource name is not a file name
        { "tokens.json", false }, // and a file name is not a resource name
        { "", false },
        { "", true },
        { "nothing_here", false },
    };

    for (const auto& m : misses)
    {
        SCOPED_TRACE (m.name);
        // Starting at 99 shows that a miss writes zero rather than leaving the output untouched.
        int size = 99;
        const auto* data = m.byFileName ? AssetStore::findResource (m.name, size)
                                        : EmbeddedResources::getNamedResource (m.name, size);
        EXPECT_EQ (data, nullptr);
        EXPECT_EQ (size, 0);
    }

    int size = 99;
    // A null name is a separate case from the empty string and must also give null and a size of
    // zero.
    EXPECT_EQ (EmbeddedResources::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, HashIsTheSignedCharPolynomial)
{
    // h = h * 31 + c in wrapping 32-bit arithmetic, bytes taken as signed.
    EXPECT_EQ (EmbeddedResources::hashName ("a"), 97);
    // 97 * 31 + 98 = 3105: the first byte's hash times 31, plus the second byte.
    EXPECT_EQ (EmbeddedResources::hashName ("ab"), 97 * 31 + 98);
    // The byte 0xff taken as a signed char is -1, and 0 * 31 + (-1) = -1; taken as unsigned it
    // would give 255.
    EXPECT_EQ (EmbeddedResources::hashName ("\xff"), -1);
}

// Each listed icon's root must declare a 24 by 24 size and view box, and any fill or stroke on its
// direct children must be the one colour or none. Only direct children are iterated, so elements
// nested in groups are not inspected.
TEST (EmbeddedResources, UsedIconsAreSingleColour24By24)
{
    for (const auto* name : { "record.svg", "stop.svg", "play.svg", "loop.svg", "undo.svg", "redo.svg", "menu.svg" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const auto* data = AssetStore::findResource (name, size);
        ASSERT_NE (data, nullptr);
        const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        // parseXML gives null for text it cannot parse, and the assertion stops the case there.
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("width"), "24");
        EXPECT_EQ (xml->getStringAttribute ("height"), "24");
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 24 24");

        for (auto* e : xml->getChildIterator())
        {
            for (const auto* attribute : { "fill", "stroke" })
            {
                if (e->hasAttribute (attribute))
                {
                    const auto value = e->getStringAttribute (attribute);
                    EXPECT_TRUE (value == "#EAF2FA" || value == "none") << value;
                }
            }
        }
    }
}

TEST (AssetStore, ImagesDecodeAndMissesAreCached)
{
    auto& store = AssetStore::instance();

    struct ImageRow
    {
        const char* name;
        int size;
    };

    // Expected square pixel sizes; the @2x grain is twice the plain grain, 128 against 64.
    for (const auto& row : { ImageRow { "ulvak-hex-bolt.png", 112 }, ImageRow { "chassis_grain.png", 64 },
                             ImageRow { "chassis_grain@2x.png", 128 } })
    {
        const auto& image = store.getImage (row.name);
        EXPECT_EQ (image.getWidth(), row.size) << row.name;
        EXPECT_EQ (image.getHeight(), row.size) << row.name;
        EXPECT_TRUE (image.hasAlphaChannel()) << row.name;
    }

    const auto& missing = store.getImage ("logo.png");
    EXPECT_FALSE (missing.isValid());
    // The second request returns the same object, so a miss is cached as an invalid image.
    EXPECT_EQ (&missing, &store.getImage ("logo.png"));
    // A resource that exists but is not a picture also yields an invalid image.
    EXPECT_FALSE (store.getImage ("tokens.json").isValid());

    const auto& logo = store.getImage ("ulvak-hex-bolt.png");
    // Hits are cached too: the reference is identical across calls.
    EXPECT_EQ (&logo, &store.getImage ("ulvak-hex-bolt.png"));
}

TEST (AssetStore, JsonAndDrawables)
{
    auto& store = AssetStore::instance();

    // tokens.json must parse to an object, not merely to some non-void value.
    EXPECT_NE (store.getJson ("tokens.json").getDynamicObject(), nullptr);

    // The licence text is no JSON: void, and void again from the cache.
    const auto& notJson = store.getJson ("OFL.txt");
    EXPECT_TRUE (notJson.isVoid());
    // The same reference on the second call shows the failed parse is cached, not retried.
    EXPECT_EQ (&notJson, &store.getJson ("OFL.txt"));
    EXPECT_TRUE (store.getJson ("missing.json").isVoid());

    const auto play = store.loadDrawable ("play.svg");
    ASSERT_NE (play, nullptr);
    const auto bounds = play->getDrawableBounds();
    // The play glyph's drawn area lies between x = 5 and x = 20 of the 24-unit box.
    EXPECT_GE (bounds.getX(), 5.0f);
    EXPECT_LE (bounds.getRight(), 20.0f);
    // Unlike images and JSON, drawables are not cached, so each call yields a different object.
    EXPECT_NE (store.loadDrawable ("play.svg"), play); // a new drawable every time

    // A PNG is not turned into a drawable, and a file name differing only in case finds nothing.
    EXPECT_EQ (store.loadDrawable ("ulvak-hex-bolt.png"), nullptr);
    EXPECT_EQ (store.loadDrawable ("Play.svg"), nullptr);
}

TEST (AssetStore, FontsComeFromTheEmbeddedFaces)
{
    auto& store = AssetStore::instance();

    struct FontRow
    {
        const char* family;
        int weight;
        const char* fallback;
        const char* expectedFamily;
        const char* expectedStyle;
    };

    // Each weight must select one embedded style; 450 lies between the Regular and Medium rows and
    // must pick Regular.
    const FontRow rows[] = {
        { "Roboto Condensed", 600, "RobotoCondensed", "Roboto Condensed", "SemiBold" },
        { "Roboto Condensed", 450, "RobotoCondensed", "Roboto Condensed", "Regular" },
        { "Roboto Condensed", 500, "RobotoCondensed", "Roboto Condensed", "Medium" },
        { "Roboto Condensed", 900, "RobotoCondensed", "Roboto Condensed", "Black" },
        { "Roboto Mono", 400, "RobotoMono", "Roboto Mono", "Regular" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.family) + " " + juce::String (row.weight));
        const auto font = store.getFont (row.family, 13.0f, row.weight, row.fallback);
        const auto face = font.getTypefacePtr();
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), row.expectedFamily);
        EXPECT_EQ (face->getStyle(), row.expectedStyle);
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
        // The typeface is shared across heights, so asking again at 20 gives the identical
        // typeface pointer.
        EXPECT_EQ (face, store.getFont (row.family, 20.0f, row.weight, row.fallback).getTypefacePtr());
    }

    // Only the five embedded files can match.
    EXPECT_EQ (store.loadEmbeddedTypeface ("Roboto Mono", 600), nullptr);
    // The family name written without a space still finds a face at weight 600, whereas the mono
    // family at 600 finds none.
    EXPECT_NE (store.loadEmbeddedTypeface ("RobotoCondensed", 600), nullptr);
}

// clearAll must drop decoded images but keep resolved families, which shows as the enumeration
// counter not moving.
TEST (AssetStore, ClearAllKeepsResolvedFamilies)
{
    auto& store = AssetStore::instance();

    const auto mono = store.resolveFamily ("Anything Mono");
    const auto sans = store.resolveFamily ("Anything");
    const auto enumerations = store.familyEnumerations();
    // The test expects exactly two enumerations at this point, one for each name resolved above.
    EXPECT_EQ (enumerations, 2);

    const juce::Image before = store.getImage ("ulvak-hex-bolt.png"); // keeps the old pixels alive
    store.clearAll();

    EXPECT_EQ (store.resolveFamily ("Anything Mono"), mono);
    EXPECT_EQ (store.resolveFamily ("Anything"), sans);
    EXPECT_EQ (store.familyEnumerations(), enumerations);

    // The image is decoded afresh.
    const auto& after = store.getImage ("ulvak-hex-bolt.png");
    EXPECT_TRUE (after.isValid());
    // Different pixel addresses prove a fresh decode; the comparison relies on before still
    // holding the old buffer.
    EXPECT_NE (after.getPixelData(), before.getPixelData());
}
