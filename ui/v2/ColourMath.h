#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesperon::ui::v2
{

// The colour with its own alpha multiplied by f, rounded and capped at 255.
inline juce::Colour alphaTimes (juce::Colour c, float f)
{
    const auto a = juce::jlimit (0, 255, juce::roundToInt (static_cast<float> (c.getAlpha()) * f));
    return c.withAlpha (static_cast<juce::uint8> (a));
}

} // namespace vesperon::ui::v2
