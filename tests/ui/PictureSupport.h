#pragma once

// Pictures of controls for people to look at: components painted into images at a
// scale, written as PNG files under the build tree, with a few pixels checked.
#include "ControlTestSupport.h"
#include "Skins.h"
#include "ThemeManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace vesperon::test
{
// A plain canvas for controls that draw on whatever lies behind them.
struct Board : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (ui::ThemeManager::instance().colour (ui::ColourToken::canvas)); }
};

// Written to <build>/tests/ui/control-pictures/<name>.png; true when written.
inline bool savePicture (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (VESPERON_CONTROL_PICTURES_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

// The pixel at a point given in component units, in a picture painted at scale.
inline juce::Colour pixelAt (const juce::Image& image, float scale, juce::Point<float> p)
{
    return image.getPixelAt (juce::roundToInt (p.x * scale), juce::roundToInt (p.y * scale));
}

// The point on a knob's value arc (radius 44 of 96 units) at an angle clockwise from
// 12 o'clock, for a knob square in its parent's coordinates.
inline juce::Point<float> onKnobArc (juce::Rectangle<int> square, float degrees)
{
    const auto u = static_cast<float> (square.getWidth()) / 96.0f;
    const auto c = square.toFloat().getCentre();
    const auto a = juce::degreesToRadians (degrees);
    return { c.x + 44.0f * u * std::sin (a), c.y - 44.0f * u * std::cos (a) };
}

inline const char* scaleName (float scale) { return scale > 1.5f ? "2x" : "1x"; }
}
