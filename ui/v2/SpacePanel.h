#pragma once

#include "Knob.h"
#include "Panel.h"
#include "TileSelector.h"

namespace vesperon::ui::v2
{
// The lower-left panel "SPACE": the eight reverb-type tiles and the six knobs that
// shape the space, all in the second accent.
class SpacePanel : public Panel
{
public:
    explicit SpacePanel (UIContext& context);
    ~SpacePanel() override;

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    UIContext& context;
    TileSelector reverbTypes;
    UlvakKnob reVerbKnob, widthKnob, levelKnob, highPassKnob, lowPassKnob, lowCutKnob;

private:
    static void setUpKnob (UlvakKnob& knob, const juce::String& label, const juce::String& tooltip);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpacePanel)
};
}
