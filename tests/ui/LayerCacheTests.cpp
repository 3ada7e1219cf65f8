// The layer cache on its own: where and when a layer is painted into its image, that
// the image lands on the pixels painting straight would cover, and what it keeps.
#include "LayerCache.h"
#include "Pictures.h"
#include "TextStyles.h"

#include <gtest/gtest.h>

using namespace vesperon::ui;

namespace
{
// A layer with smoothed edges, a gradient and a hairline, and a count of its paints.
struct CountingLayer
{
    int paints = 0;

    LayerPainter painter()
    {
        return [this] (juce::Graphics& g, juce::Rectangle<float> area)
        {
            ++paints;
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xf0ff8040), area.getTopLeft(), juce::Colour (0x8020a0ff),
                                                     area.getBottomRight(), false));
            g.fillEllipse (area.reduced (1.5f));
            g.setColour (juce::Colour (0xc0ffffff));
            g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);
        };
    }
};

LayerKey keyFor (int size)
{
    return LayerKey (LayerKind::glassPanel).add (size);
}

juce::Image canvas() { return { juce::Image::ARGB, 120, 120, true, juce::SoftwareImageType() }; }

void draw (juce::Image& image, const juce::AffineTransform& transform, juce::Rectangle<float> area, const LayerKey& key,
           const LayerPainter& paint, LayerUse use = {})
{
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff203040));
    g.addTransform (transform);
    LayerCache::instance().draw (g, area, 1.0f, key, paint, use);
}

struct LayerCacheTest : ::testing::Test
{
    void SetUp() override { LayerCache::instance().clear(); }

    void TearDown() override
    {
        LayerCache::instance().setPixelBudget (LayerCache::defaultPixelBudget);
        LayerCache::instance().clear();
    }
};
}

TEST_F (LayerCacheTest, PaintedStraightFirstThenFromAnImageOnTheSamePixels)
{
    struct Case
    {
        const char* name;
        juce::AffineTransform transform;
        juce::Rectangle<float> area;
    };

    // Whole and fractional scales and origins, as a scaled canvas puts its controls.
    const Case cases[] {
        { "at 1", {}, { 20.0f, 30.0f, 40.0f, 30.0f } },
        { "at 1, a fraction in", {}, { 20.5f, 30.25f, 40.0f, 30.0f } },
        { "at 2", juce::AffineTransform::scale (2.0f), { 10.0f, 12.0f, 40.0f, 30.0f } },
        { "at 1.37, shifted", juce::AffineTransform::scale (1.37f).translated (3.3f, 0.6f), { 11.0f, 17.0f, 40.0f, 30.0f } },
        { "at 0.7", juce::AffineTransform::scale (0.7f, 0.7f), { 33.0f, 41.0f, 40.0f, 30.0f } },
    };

    for (const auto& c : cases)
    {
        LayerCache::instance().clear();
        CountingLayer layer;
        const auto key = keyFor (1);

        auto inPlace = canvas();
        {
            juce::Graphics g (inPlace);
            g.fillAll (juce::Colour (0xff203040));
            g.addTransform (c.transform);
            layer.painter() (g, c.area);
        }

        auto first = canvas(), second = canvas(), third = canvas();
        const auto fills = LayerCache::instance().fills();
        draw (first, c.transform, c.area, key, layer.painter());
        EXPECT_EQ (LayerCache::instance().fills(), fills) << c.name << ": the first sight paints straight";
        draw (second, c.transform, c.area, key, layer.painter());
        EXPECT_EQ (LayerCache::instance().fills(), fills + 1) << c.name << ": the second paints the image";
        draw (third, c.transform, c.area, key, layer.painter());
        EXPECT_EQ (layer.paints, 3) << c.name << ": the third paints nothing";

        // The first is painted straight from the layer's own origin, where JUCE
        // flattens a curve into lines a little differently than from the canvas's: a
        // few pixels of the rounded corners differ from painting the layer in place.
        const auto moved = vesperon::test::pixelDifference (first, inPlace, 2);
        EXPECT_LE (moved.largest, 16) << c.name;
        EXPECT_LE (moved.beyond, 4) << c.name;

        // The image lands on the same pixels. At a scale that is not whole, JUCE puts
        // the few pixels a stroke barely touches on a rounded corner a little
        // differently in an image of its own, and a gradient a step off.
        for (const auto* image : { &second, &third })
        {
            const auto d = vesperon::test::pixelDifference (*image, first, 2);
            EXPECT_LE (d.largest, 16) << c.name;
            EXPECT_LE (d.beyond, 8) << c.name;
        }
    }
}

TEST_F (LayerCacheTest, ARotatedTransformAndALayerBeyondTheBudgetArePaintedStraightEveryTime)
{
    CountingLayer layer;
    auto image = canvas();

    for (int i = 0; i < 3; ++i)
        draw (image, juce::AffineTransform::rotation (0.3f, 60.0f, 60.0f), { 20.0f, 20.0f, 40.0f, 40.0f }, keyFor (2), layer.painter());

    EXPECT_EQ (layer.paints, 3);

    // 44 x 44 pixels with its reach and margin, over a budget of 1000.
    LayerCache::instance().setPixelBudget (1000);

    for (int i = 0; i < 3; ++i)
        draw (image, {}, { 20.0f, 20.0f, 40.0f, 40.0f }, keyFor (3), layer.painter());

    EXPECT_EQ (layer.paints, 6);
    EXPECT_EQ (LayerCache::instance().layersHeld(), 0);
}

TEST_F (LayerCacheTest, KeepsTheLayersUsedLastWithinItsBudget)
{
    // Each layer is 24 x 24 pixels with its reach and margin: room for three.
    LayerCache::instance().setPixelBudget (3 * 24 * 24);
    CountingLayer layer;
    auto image = canvas();
    const juce::Rectangle<float> area (10.0f, 10.0f, 20.0f, 20.0f);

    for (int size = 1; size <= 5; ++size)
        for (int sight = 0; sight < 2; ++sight)
            draw (image, {}, area, keyFor (size), layer.painter());

    EXPECT_EQ (LayerCache::instance().layersHeld(), 3);
    EXPECT_EQ (LayerCache::instance().pixelsHeld(), 3 * 24 * 24);

    // The last three come from their images; the first went and is painted again.
    const auto paints = layer.paints;

    for (const int size : { 3, 4, 5 })
        draw (image, {}, area, keyFor (size), layer.painter());

    EXPECT_EQ (layer.paints, paints);
    draw (image, {}, area, keyFor (1), layer.painter());
    EXPECT_EQ (layer.paints, paints + 1);

    LayerCache::instance().clear();
    EXPECT_EQ (LayerCache::instance().layersHeld(), 0);
    EXPECT_EQ (LayerCache::instance().pixelsHeld(), 0);
}

TEST_F (LayerCacheTest, AnOwnersNewLayerReplacesTheOneItHad)
{
    CountingLayer layer;
    auto image = canvas();
    const juce::Rectangle<float> area (10.0f, 10.0f, 20.0f, 20.0f);
    const int owner = 0, other = 0;

    // A display's ground at one time scale after another: one image at a time.
    for (int scale = 1; scale <= 4; ++scale)
        for (int sight = 0; sight < 2; ++sight)
            draw (image, {}, area, keyFor (scale), layer.painter(), { false, &owner });

    EXPECT_EQ (LayerCache::instance().layersHeld(), 1);

    // Another owner keeps its own; one with the same key shares the image.
    for (int sight = 0; sight < 2; ++sight)
        draw (image, {}, area, keyFor (9), layer.painter(), { false, &other });

    const auto paints = layer.paints;
    draw (image, {}, area, keyFor (4), layer.painter(), { false, &other });
    EXPECT_EQ (layer.paints, paints);
    EXPECT_EQ (LayerCache::instance().layersHeld(), 2);
}

TEST (LayerCacheAtExit, AnInstanceKeptInAStaticEmptiesItAfterItsFirstPaint)
{
    // The cache is made at the first paint, after the instance that paints; such an
    // instance in a static goes at exit after it, and its teardown empties the cache
    // then. Run in a process of its own that starts afresh, so nothing made the cache
    // earlier; the teardown ends that process with its verdict.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            struct LastInstance
            {
                ~LastInstance()
                {
                    vesperon::ui::clearUiCaches();
                    std::_Exit (LayerCache::instance().layersHeld() == 0 ? 0 : 1);
                }
            };

            static LastInstance instance;
            CountingLayer layer;
            auto image = canvas();

            for (int sight = 0; sight < 2; ++sight)
                draw (image, {}, { 10.0f, 10.0f, 20.0f, 20.0f }, keyFor (1), layer.painter());

            std::exit (LayerCache::instance().layersHeld() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
