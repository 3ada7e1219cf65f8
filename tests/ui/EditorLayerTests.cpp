// The editor painted through its cached layers against the same editor painted with
// every cache emptied and none kept, pixel for pixel. Each state is reached from one
// whose layers are still cached (a skin change, a resize, a new render, a knob hovered
// or pressed, a card switched on), so a layer kept past a change of what it shows
// differs here. The pictures of both go under the build tree when they differ.
#include "Animation.h"
#include "EditorTestSupport.h"
#include "InterfaceSettings.h"
#include "LayerCache.h"
#include "GestureSequence.h"
#include "Pictures.h"
#include "Skins.h"
#include "TextStyles.h"
#include "VesperonEditor.h"

#include <gtest/gtest.h>

using namespace vesperon;

namespace
{
const juce::File pictureFolder { VESPERON_EDITOR_PICTURES_DIR };

juce::Image paint (VesperonEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

// Every cache emptied and a budget that keeps none: each layer painted straight.
juce::Image paintStraight (VesperonEditor& editor)
{
    auto& layers = ui::LayerCache::instance();
    const auto budget = layers.getPixelBudget();
    ui::clearUiCaches();
    layers.setPixelBudget (0);
    auto image = paint (editor);
    layers.setPixelBudget (budget);
    return image;
}

// Brings every animation of the component and those within it to where it is heading,
// so toggles, hovers and fades stand at rest as the editor shows them once settled.
void settle (juce::Component& component)
{
    if (auto* animated = dynamic_cast<ui::AnimationManager::Listener*> (&component))
        for (int step = 0; step < 8 && animated->animationTick (1.0); ++step) {}

    for (auto* child : component.getChildren())
        settle (*child);
}

struct LayerCacheEditor : ::testing::Test
{
    test::ScratchUserFolders folders;
    VesperonProcessor processor;
    std::unique_ptr<VesperonEditor> editor;

    void SetUp() override
    {
        ui::writeSavedSkin (0);
        ASSERT_TRUE (test::renderPhrase (processor));
        editor = std::make_unique<VesperonEditor> (processor);
        resizeTo (1.0f);
        paint (*editor);
        paint (*editor);
    }

    void TearDown() override
    {
        editor.reset();
        ui::LayerCache::instance().clear();
    }

    void resizeTo (float scale)
    {
        const auto size = editorSizeForScale (scale);
        editor->setSize (size.x, size.y);
    }

    // This state painted through the layers against painted straight: its first paint,
    // which meets the layers of the state before, and one from its own layers, which
    // the paint before it made. Then this state's layers are made again, for the next
    // change to meet. Gives the paint from this state's own layers.
    juce::Image expectSameAsStraight (const juce::String& name)
    {
        settle (*editor);
        auto& layers = ui::LayerCache::instance();
        const auto first = paint (*editor);
        paint (*editor);

        const auto fills = layers.fills();
        const auto cached = paint (*editor);
        EXPECT_EQ (layers.fills(), fills) << name << ": a state painted again needs no new layer";
        EXPECT_GT (layers.layersHeld(), 0) << name;

        const auto straight = paintStraight (*editor);
        expectClose (first, straight, name + "-first");
        expectClose (cached, straight, name);

        paint (*editor);
        paint (*editor);
        return cached;
    }

    static void expectClose (const juce::Image& cached, const juce::Image& straight, const juce::String& name)
    {
        const auto d = test::pixelDifference (cached, straight, 4);

        // Compositing a layer's image rounds otherwise than painting its parts one by one
        // onto the window: by up to four steps over translucent glass, most on the light
        // skins' bright ground, and by up to ten at the few pixels where several smoothed
        // translucent edges of a small control meet. A layer of another skin, size or
        // state, or one put a fraction of a pixel off, is tens of steps away over whole
        // edges.
        const auto tolerance = 12;
        const long fewPixels = cached.getWidth() * cached.getHeight() / 1000;
        EXPECT_LE (d.largest, tolerance) << name;
        EXPECT_LE (d.beyond, fewPixels) << name;

        if (d.largest > tolerance || d.beyond > fewPixels)
        {
            test::writePng (cached, pictureFolder.getChildFile ("layers-" + name + "-cached.png"));
            test::writePng (straight, pictureFolder.getChildFile ("layers-" + name + "-straight.png"));
        }
    }

    // Asks for a render of the current parameters and waits for it to be shown.
    void renderAgain()
    {
        const auto before = processor.getEditorView()->result->renderId;

        while (processor.getEditorView()->result->renderId == before)
        {
            processor.timerCallback();
            juce::Thread::sleep (2);
        }

        editor->getAnimation().tick();
    }
};
}

TEST_F (LayerCacheEditor, EverySkinAtBothScalesAfterASkinChangeAndAfterAResize)
{
    // Each skin is painted at both scales, at one after the skin change and at the other
    // after the resize; the scale it meets first alternates from skin to skin. The
    // pictures of the cached paints are kept to look at.
    float scale = 1.0f;

    for (int skin = 0; skin < ui::skinCount; ++skin)
    {
        for (const bool resize : { false, true })
        {
            if (resize)
            {
                scale = scale == 1.0f ? 2.0f : 1.0f;
                resizeTo (scale);
            }
            else
            {
                editor->setSkin (skin);
            }

            const auto name = juce::String (ui::skinName (skin)) + "-" + juce::String (scale, 1) + (resize ? "-resized" : "-skin");
            test::writePng (expectSameAsStraight (name), pictureFolder.getChildFile ("layers-" + name + ".png"));
        }
    }
}

TEST_F (LayerCacheEditor, ScalesThatPutLayersBetweenPixels)
{
    // Layers that start a fraction of a pixel in are made for that fraction, in a
    // dark and a light skin.
    for (const int skin : { 0, 6 })
    {
        editor->setSkin (skin);

        for (const float scale : { 1.37f, 0.7f })
        {
            resizeTo (scale);
            expectSameAsStraight (juce::String (ui::skinName (skin)) + "-" + juce::String (scale, 2));
        }
    }
}

TEST_F (LayerCacheEditor, ANewRenderOfAnotherLengthAndThenOfAnotherTempo)
{
    // The display's ground holds its beat grid: another length at the same tempo
    // changes its time scale alone, another tempo its beats (and, synced, the scale).
    const float lengths[] { 1.0f, 0.0f };

    for (const int step : { 0, 1 })
    {
        const auto scale = step == 0 ? 1.0f : 2.0f;
        resizeTo (scale);
        processor.parameters.getParameter ("lengthSync")->setValueNotifyingHost (lengths[step]);
        renderAgain();
        expectSameAsStraight ("new-length-" + juce::String (scale, 1));

        processor.hostBpm.store (processor.hostBpm.load() + 17.0);
        renderAgain();
        expectSameAsStraight ("new-tempo-" + juce::String (scale, 1));
    }
}

TEST_F (LayerCacheEditor, AKnobHoveredPressedAndLetGoAndACardSwitchedOn)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        resizeTo (scale);
        auto& knob = *editor->getRack()->getCard (1)->knobs[0];
        const juce::Point<float> centre = knob.knobArea().toFloat().getCentre();

        knob.mouseEnter (test::mouseEvent (knob, centre, centre, {}));
        knob.animationTick (1.0);
        expectSameAsStraight ("knob-hovered-" + juce::String (scale, 1));

        knob.mouseDown (test::mouseEvent (knob, centre, centre));
        knob.animationTick (1.0);
        expectSameAsStraight ("knob-pressed-" + juce::String (scale, 1));

        knob.mouseUp (test::mouseEvent (knob, centre, centre, {}));
        knob.mouseExit (test::mouseEvent (knob, centre, centre, {}));
        knob.animationTick (1.0);
        expectSameAsStraight ("knob-let-go-" + juce::String (scale, 1));
    }

    processor.parameters.getParameter ("satOn")->setValueNotifyingHost (1.0f);
    editor->getAnimation().tick();
    expectSameAsStraight ("card-switched-on");
}
