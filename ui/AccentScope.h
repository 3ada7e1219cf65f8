#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesperon::ui
{
// Opened at the top of a paint routine: when the component or one of its ancestors
// carries the property "accent" = "second", the theme's three accent colours are
// swapped for the second-accent ramp until the scope closes.
class AccentScope
{
public:
    explicit AccentScope (const juce::Component* component);
    ~AccentScope();

    bool active = false;
    juce::Colour saved300, saved400, saved500;

    JUCE_DECLARE_NON_COPYABLE (AccentScope)
};
}
