#pragma once

#include "Animation.h"

#include <memory>

namespace vesperon::ui
{
struct UIContext;
}

namespace vesperon::ui::v2
{
// A row of equal segments bound to one choice parameter; a glowing highlight slides
// to the selected segment whoever changed the value. Every change made here is one
// complete undoable gesture named after the parameter.
class Segmented : public AnimatedComponent,
                  public juce::SettableTooltipClient
{
public:
    // The owner gives at least one label, in choice order.
    Segmented (UIContext& context, int row, juce::StringArray labels);
    ~Segmented() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool animationTick (double dt) override;

    int currentIndex() const;
    int segmentAt (float x) const;
    void select (int index);

    UIContext& context;
    const int row;
    const juce::StringArray labels;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    // The highlight's position in segments, 0 being the first.
    AnimatedValue slide;
    int hoverIndex = -1;

private:
    void onParameterChanged();
    int segmentCount() const { return labels.size() < 2 ? 1 : labels.size(); }
    float segmentWidth() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};
}
