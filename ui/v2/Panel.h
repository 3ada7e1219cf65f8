#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesperon::ui::v2
{
// A titled glass card, the base of the editor's lower panels. Marked with the
// property "accent" = "second" (or inside such a component) it paints in the
// second accent.
class Panel : public juce::Component
{
public:
    explicit Panel (const juce::String& panelTitle);
    ~Panel() override;

    void paint (juce::Graphics&) override;

    const juce::String& getPanelTitle() const noexcept { return title; }

private:
    juce::String title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};
}
