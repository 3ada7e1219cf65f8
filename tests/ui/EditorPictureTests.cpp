// The whole editor painted into images: every skin at 0.7, 1.0 and 2.0, without a
// render and with a real render of a phrase, written as PNG files under the build
// tree (editor-<skin>-<scale>[-render].png) and checked at a few pixels of the
// layout; a few are kept as golden pictures (VESPERON_REGENERATE_GOLDEN=1 rewrites them).
#include "EditorTestSupport.h"
#include "InterfaceSettings.h"
#include "Pictures.h"
#include "Skins.h"
#include "ThemeManager.h"
#include "VesperonEditor.h"

#include <gtest/gtest.h>

using namespace vesperon;

namespace
{
const juce::File pictureFolder { VESPERON_EDITOR_PICTURES_DIR };
const juce::File goldenFolder = juce::File (VESPERON_TEST_DATA_DIR).getChildFile ("editor-golden");

juce::Image paintEditor (VesperonEditor& editor, int width, int height)
{
    editor.setSize (width, height);
    editor.getAnimation().tick();
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

juce::String scaleText (float s) { return juce::String (s, 1); }

struct EditorPictures : ::testing::Test
{
    test::ScratchUserFolders folders;
    VesperonProcessor processor;

    std::unique_ptr<VesperonEditor> openInSkin (int skin)
    {
        ui::writeSavedSkin (skin);
        return std::make_unique<VesperonEditor> (processor);
    }

    // Checks a picture at the places the layout fixes, in design units.
    static void checkLayout (const juce::Image& image, float s, bool withRender, const juce::String& name)
    {
        const auto& theme = ui::ThemeManager::instance();
        const auto at = [&] (float x, float y)
        {
            return image.getPixelAt (static_cast<int> (std::floor (x * s)), static_cast<int> (std::floor (y * s)));
        };

        const auto canvas = theme.colour (ui::ColourToken::canvas);
        const auto accent = theme.colour (ui::ColourToken::accent500);

        // The cards behind the top bar and between the transport row's controls stand
        // out from the bare background beside them.
        const auto background = at (8.0f, 500.0f);
        EXPECT_LE (test::colourDistance (background, canvas), 24) << name;
        EXPECT_GT (test::colourDistance (at (500.0f, 20.0f), background), 3) << name;
        EXPECT_GT (test::colourDistance (at (284.0f, 340.0f), at (284.0f, 294.0f)), 3) << name;

        // The hairline under the top bar leans to the accent more than the ground below it.
        const auto hairline = at (20.0f, 58.0f);
        EXPECT_LT (test::colourDistance (hairline, accent), test::colourDistance (at (20.0f, 62.0f), accent)) << name;

        if (withRender)
        {
            // The drop line at 62 % of the display, in accent400.
            const auto line = theme.colour (ui::ColourToken::accent400);
            int best = 255;

            for (float x = 612.0f; x <= 616.5f; x += 0.5f)
                best = std::min (best, test::colourDistance (at (x, 180.0f), line));

            EXPECT_LE (best, s < 1.0f ? 64 : 16) << name;   // 1.4 pixels wide at 0.7
        }
    }
};
}

TEST_F (EditorPictures, EverySkinAtThreeScalesWithAndWithoutARender)
{
    const float scales[] { 0.7f, 1.0f, 2.0f };

    for (const bool withRender : { false, true })
    {
        if (withRender)
        {
            ASSERT_TRUE (test::renderPhrase (processor));
        }

        for (int skin = 0; skin < ui::skinCount; ++skin)
        {
            auto editor = openInSkin (skin);
            ASSERT_EQ (ui::currentSkin, skin);

            for (const float s : scales)
            {
                const auto size = editorSizeForScale (s);
                const auto name = juce::String ("editor-") + ui::skinName (skin) + "-" + scaleText (s) + (withRender ? "-render" : "");
                const auto image = paintEditor (*editor, size.x, size.y);
                EXPECT_TRUE (test::writePng (image, pictureFolder.getChildFile (name + ".png"))) << name;
                checkLayout (image, editor->getScale(), withRender, name);
            }

            // A host that forces a wider window: the canvas colour and the glows fill
            // the margins beside the centred canvas.
            const auto wide = paintEditor (*editor, 1400, 700);
            const auto canvas = ui::ThemeManager::instance().colour (ui::ColourToken::canvas);

            for (const int x : { 20, 180, 1220, 1380 })
                EXPECT_LE (test::colourDistance (wide.getPixelAt (x, 350), canvas), 24) << ui::skinName (skin) << " " << x;

            EXPECT_GT (test::colourDistance (wide.getPixelAt (700, 20), wide.getPixelAt (100, 20)), 3) << ui::skinName (skin);
        }
    }
}

// A few pictures kept in the source tree; a change of the editor's look shows up as a
// failure here, and VESPERON_REGENERATE_GOLDEN=1 takes the new look as the reference.
TEST_F (EditorPictures, MatchTheGoldenPictures)
{
    struct Case
    {
        int skin;
        bool withRender;
    };

    const Case cases[] { { 0, false }, { 4, false }, { 6, true }, { 0, true } };
    bool rendered = false;

    for (const auto& c : cases)
    {
        if (c.withRender && ! rendered)
        {
            rendered = test::renderPhrase (processor);
            ASSERT_TRUE (rendered);
        }

        auto editor = openInSkin (c.skin);
        const auto image = paintEditor (*editor, 700, 490);
        const auto name = juce::String ("editor-") + ui::skinName (c.skin) + "-0.7" + (c.withRender ? "-render" : "");
        const auto golden = goldenFolder.getChildFile (name + ".png");

        if (test::regeneratingGolden())
        {
            ASSERT_TRUE (test::writePng (image, golden)) << golden.getFullPathName();
            continue;
        }

        const auto reference = juce::ImageFileFormat::loadFrom (golden);
        ASSERT_TRUE (reference.isValid()) << golden.getFullPathName() << " (VESPERON_REGENERATE_GOLDEN=1 writes it)";
        const auto d = test::comparePictures (image, reference);
        EXPECT_TRUE (d.sameSize) << name;
        EXPECT_LE (d.meanChannelDifference, 1.5) << name;
        EXPECT_LE (d.farPixelFraction, 0.005) << name;

        if (d.meanChannelDifference > 1.5 || d.farPixelFraction > 0.005)
            test::writePng (image, pictureFolder.getChildFile (name + "-differs.png"));
    }
}
