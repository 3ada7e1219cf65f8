#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vesperon::ui
{
enum class Skin
{
    hardstyle,
    uptempo,
    euphoric,
    rawstyle,
    midnight,
    inferno,
    daylight,
    paper
};

constexpr int skinCount = 8;

struct SkinPalette
{
    juce::Colour accent300, accent400, accent500;
    juce::Colour canvas, canvasRaised;
    juce::Colour secondDeep, secondLight;
    juce::Colour mutedText;
    bool isLight = false;
};

// The second-accent ramp, written by applySkin and swapped in by AccentScope.
struct SecondAccentColours
{
    juce::Colour accent300, accent400, accent500;
};

// The chosen skin index for the whole process; anything outside 1..7 means skin 0.
extern int currentSkin;

// The value stored in the settings file.
const char* skinName (int skin);
SkinPalette skinPalette (int skin);
SecondAccentColours& secondAccentColours();

// Writes currentSkin into the ThemeManager, fills the second ramp and bumps the
// theme generation. Callers refresh their look and feel and repaint afterwards.
void applySkin();
}
