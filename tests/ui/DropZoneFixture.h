#pragma once

// One processor with an editor's context around it, its clips written into a scratch
// music folder, and helpers to hand it render results and paint components.
#include "../processor/TestSupport.h"
#include "TestTheme.h"
#include "UIContext.h"

#include <gtest/gtest.h>

namespace vesperon::test
{

struct EditorFixture : ::testing::Test
{
    ScratchFolders folders;
    VesperonProcessor processor;
    ui::AnimationManager animation;
    ui::UIContext context = ui::makeUIContext (processor, animation);

    void SetUp() override { resetTheme(); }
    void TearDown() override { resetTheme(); }

    float plain (int r) const { return processor.parameterCache.values[static_cast<size_t> (r)]->load(); }
    void set (int r, float value) { setParameter (processor, getParameterSpec (r).id, value); }

    void giveTake()
    {
        if (processor.getTake() != nullptr)
            return;

        auto take = dsp::makeSharedTake();
        take->buffer.setSize (2, 4800);
        take->buffer.clear();
        processor.setTake (take);
    }

    // Publishes a result made by hand (a take must exist for the processor to accept it).
    std::shared_ptr<dsp::RenderResult> giveResult (int swell, int phrase, int tail, int renderId, double rate = 48000.0)
    {
        giveTake();
        auto result = makeResult (swell, phrase, tail, renderId, rate);
        processor.setRenderResult (result);
        return result;
    }
};

// The component painted into an image at a scale, as the editor's transform paints it.
inline juce::Image paintAt (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (c.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (c.getHeight()) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// Close enough for an opaque fill that anti-aliasing may touch at its edge.
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Some pixel of the area has (nearly) the colour: text is drawn there in it.
inline bool areaShows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, 10))
                return true;

    return false;
}

// A mouse event on the component as JUCE delivers it: where the pointer is now, where
// the press was, and the keys and buttons held.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                                 juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, clicks,
             position != downPosition };
}

} // namespace vesperon::test
