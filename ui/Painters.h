#pragma once

#include "ThemeManager.h"

namespace vesperon::ui
{
// The token's colour with its alpha multiplied by factor, rounded and capped at 255.
juce::Colour themeColour (ColourToken token, float factor);

// Black at the given strength; light skins get 22 % of it.
juce::Colour shadowColour (float factor);

// The recessed glass well behind tiles, segments, gate steps, cards and the drop zone.
void paintGlassPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

// The raised card behind the top bar, the transport row and titled panels.
void paintGlassCard (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

// Corner brackets and a faint halo 4 pixels outside the area; amount 0..1.
void paintFocusBrackets (juce::Graphics& g, juce::Rectangle<float> area, float amount);

// A centred module-style title with a hairline on each side when there is room.
void drawSectionTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title);
}
