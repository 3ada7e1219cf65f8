// Every value a parameter can hold, painted: the whole editor with every parameter at
// 0, at 1 and at values between (normalised, as a host sets them), without a render
// and with one; and the drop zone, which turns raw values into geometry, given raw
// values that are not finite. Run under AddressSanitizer with the rest of the suite.
#include "DropZone.h"
#include "DropZoneFixture.h"
#include "ThemeManager.h"
#include "VesperonEditor.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace vesperon;

namespace
{
const juce::File pictureFolder { VESPERON_EDITOR_PICTURES_DIR };

struct ParameterRangePaint : test::EditorFixture
{
    juce::RangedAudioParameter& parameter (int r) { return *processor.parameters.getParameter (getParameterSpec (r).id); }

    void setNormalised (int r, float v) { parameter (r).setValueNotifyingHost (v); }

    void setAllToDefaults()
    {
        for (int r = 0; r < numParameterSpecs; ++r)
            setNormalised (r, parameter (r).getDefaultValue());
    }

    // One frame of the editor, then the editor painted whole at scale 1.
    static juce::Image paintFrame (VesperonEditor& editor)
    {
        editor.getAnimation().tick();
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        return image;
    }

    static int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    // The drop line at 62 % of the display leans to accent400 (dimmed without a
    // render) more than the display beside it: the drop zone's paint ran to its end.
    static bool showsTheDropLine (const juce::Image& image)
    {
        const auto line = ui::ThemeManager::instance().colour (ui::ColourToken::accent400);
        const auto beside = distance (image.getPixelAt (560, 270), line);

        for (int x = 611; x <= 616; ++x)
            if (distance (image.getPixelAt (x, 270), line) < beside)
                return true;

        return false;
    }

    static bool samePicture (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
};
} // namespace

TEST_F (ParameterRangePaint, EditorPaintsWithEveryParameterAtItsEndsAndBetween)
{
    struct Setting
    {
        juce::String name;
        std::vector<std::pair<int, float>> values;   // rows and normalised values; the rest at their defaults
    };

    std::vector<Setting> settings;

    for (const float v : { 0.0f, 1.0f })
    {
        Setting s { "every parameter at " + juce::String (v), {} };

        for (int r = 0; r < numParameterSpecs; ++r)
            s.values.emplace_back (r, v);

        settings.push_back (s);
    }

    // The envelope's powers: every curve with the shape at its ends and its middle.
    for (int curve = 0; curve < 4; ++curve)
        for (const float shape : { 0.0f, 0.5f, 1.0f })
            settings.push_back ({ "curve " + juce::String (curve) + ", shape " + juce::String (shape),
                                  { { row::curve, static_cast<float> (curve) / 3.0f }, { row::shape, shape } } });

    // Mixes of everything: each parameter at one of its ends or anywhere between.
    std::mt19937 random (20261217);
    std::uniform_real_distribution<float> between (0.0f, 1.0f);

    for (int mix = 0; mix < 8; ++mix)
    {
        Setting s { "mix " + juce::String (mix), {} };

        for (int r = 0; r < numParameterSpecs; ++r)
        {
            const auto pick = random() % 4;
            s.values.emplace_back (r, pick == 0 ? 0.0f : pick == 1 ? 1.0f : between (random));
        }

        settings.push_back (s);
    }

    for (const bool withRender : { false, true })
    {
        if (withRender)
        {
            setAllToDefaults();
            ASSERT_TRUE (test::renderPhrase (processor));
        }

        VesperonEditor editor (processor);
        editor.setSize (1000, 700);

        for (const auto& s : settings)
        {
            const auto name = s.name + (withRender ? " with a render" : "");
            setAllToDefaults();

            for (const auto& [r, v] : s.values)
                setNormalised (r, v);

            for (int r = 0; r < numParameterSpecs; ++r)
                ASSERT_TRUE (std::isfinite (plain (r))) << name << ", row " << r;

            const auto image = paintFrame (editor);
            EXPECT_TRUE (showsTheDropLine (image)) << name;

            if (s.values.size() == static_cast<size_t> (numParameterSpecs) && ! s.name.startsWith ("mix"))
                test::writePng (image, pictureFolder.getChildFile ("editor-" + s.name.replaceCharacter (' ', '-')
                                                                   + (withRender ? "-render" : "") + ".png"));
        }
    }
}

// A raw value that is not finite (none reaches the parameters from a host) draws as
// the row's default: the display's geometry is made of these values, and a NaN made
// the curve ring and its chip NaN, where drawing the chip's label crashed.
TEST_F (ParameterRangePaint, DropZoneDrawsARawValueThatIsNotFiniteAsTheRowsDefault)
{
    ui::v2::DropZone zone { context, processor };
    zone.setSize (968, 226);
    giveResult (48000, 24000, 12000, 7);

    // "Even", where the shape is a power of the curve; the switches on, so the chips
    // and the sweep guide are drawn too.
    setPlain (row::curve, 1.0f);

    for (const int r : { row::riserOn, row::satOn, row::sweepOn, row::modOn, row::tremOn, row::gateOn, row::freezeOn })
        setPlain (r, 1.0f);

    const int rows[] { row::shape, row::curve, row::gapMs, row::tailMode, row::reVerb, row::lengthMode, row::lengthSync,
                       row::lengthMs, row::sweepOn };
    const float notFinite[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (const int r : rows)
    {
        auto& raw = *processor.parameterCache.values[static_cast<size_t> (r)];
        const float held = raw.load();
        raw.store (getParameterSpec (r).defaultValue);
        zone.animationTick (1.0 / 30.0);

        // A state's first paint draws its layers straight, to the rounding of the images
        // every later paint copies them from.
        test::paintAtScale (zone, 1.0f);
        const auto expected = test::paintAtScale (zone, 1.0f);

        for (const float v : notFinite)
        {
            raw.store (v);
            EXPECT_FALSE (zone.animationTick (1.0 / 30.0)) << getParameterSpec (r).id << " at " << v << " changed the view";
            EXPECT_TRUE (samePicture (test::paintAtScale (zone, 1.0f), expected)) << getParameterSpec (r).id << " at " << v;
        }

        raw.store (held);
    }
}
