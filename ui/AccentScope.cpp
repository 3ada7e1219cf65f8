/*
 * Swaps the theme's three accent colours for the second-accent ramp while a component marked
 * "accent" = "second" paints, and restores the saved colours on destruction. Nested scopes restore
 * in reverse order, so each one puts back what it found.
 */
#include "AccentScope.h"

#include "Skins.h"
#include "ThemeManager.h"

namespace vesperon::ui
{
AccentScope::AccentScope (const juce::Component* component)
{
    // Walks from the component up through its parents, and the first match ends the search.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        if (c->getProperties()["accent"].toString() == "second")
        {
            // Before the first skin the ramp is still zero: nothing to swap in.
            active = secondAccentColours().accent500.getARGB() != 0;
            break;
        }
    }

    // No marked ancestor, or an unset ramp, leaves the theme untouched, and the destructor then
    // does nothing.
    if (! active)
        return;

    auto& theme = ThemeManager::instance();
    const auto& ramp = secondAccentColours();
    // Saves the live colours, which may already be swapped by an outer scope, so the destructor
    // restores exactly what was there.
    saved300 = theme.colour (ColourToken::accent300);
    saved400 = theme.colour (ColourToken::accent400);
    saved500 = theme.colour (ColourToken::accent500);
    theme.colour (ColourToken::accent300) = ramp.accent300;
    theme.colour (ColourToken::accent400) = ramp.accent400;
    theme.colour (ColourToken::accent500) = ramp.accent500;
}

AccentScope::~AccentScope()
{
    // Only an active scope wrote to the theme, so only it restores.
    if (! active)
        return;

    auto& theme = ThemeManager::instance();
    theme.colour (ColourToken::accent300) = saved300;
    theme.colour (ColourToken::accent400) = saved400;
    theme.colour (ColourToken::accent500) = saved500;
}
}
