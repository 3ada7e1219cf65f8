#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vesperon::ui
{
struct UIContext;
}

namespace vesperon::ui::v2
{
// The gate's 16-step pattern as a row of cells, painted on or off by pressing and
// dragging across them. One press-drag-release is one undo step "Gate pattern",
// which also switches the gate on when it was off.
class GateSteps : public juce::Component
{
public:
    static constexpr int stepCount = 16;

    explicit GateSteps (UIContext& context);
    ~GateSteps() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    int stepAt (float x) const;
    void setStep (int index, bool on);

    // The pattern and the gate switch as the parameter cache holds them.
    int pattern() const;
    bool gateIsOn() const;

    UIContext* context;
    std::unique_ptr<juce::ParameterAttachment> patternAttachment;
    std::unique_ptr<juce::ParameterAttachment> gateAttachment;
    bool dragging = false;
    bool paintValue = true;
    int lastStep = -1;

private:
    void endDrag();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateSteps)
};
}
