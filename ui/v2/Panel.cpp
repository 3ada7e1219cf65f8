/*
 * Paints the panel as a glass card with 8-pixel corners, with its title in a strip inset 12 pixels
 * at the sides and 8 from the top and at most 18 tall, all inside an AccentScope.
 */
#include "Panel.h"

#include "AccentScope.h"
#include "Painters.h"

namespace vesperon::ui::v2
{
Panel::Panel (const juce::String& panelTitle) : title (panelTitle) {}

Panel::~Panel() = default;

void Panel::paint (juce::Graphics& g)
{
    const AccentScope accent (this);
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    paintGlassCard (g, { 0.0f, 0.0f, w, h }, 8.0f);
    drawSectionTitle (g, { 12.0f, 8.0f, juce::jmax (w - 24.0f, 0.0f), juce::jmin (juce::jmax (h - 16.0f, 0.0f), 18.0f) }, title);
}
}
