#pragma once

#include "GlassButton.h"
#include "Knob.h"
#include "ModuleOrder.h"
#include "Panel.h"
#include "RackLayout.h"
#include "TileSelector.h"
#include "v2/GateSteps.h"

#include <array>
#include <memory>
#include <vector>

namespace vesperon
{
class VesperonProcessor;
}

namespace vesperon::ui::v2
{
class Rack;

// One card of the rack: the TAIL card (effect -1) or one render module's card with
// its title, ON switch, knobs (or the gate's steps and rate), and a grip at its top
// left by which it is dragged to another slot.
class RackCard : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    RackCard (UIContext& context, Rack* rack, int effect);
    ~RackCard() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void addKnob (int row, const juce::String& label);
    bool isOnGrip (juce::Point<float> point) const;
    bool isActive() const;
    void switchOnIfOff();
    void turnTailOnIfOff();
    void repaintOnChange();

    const int effect;
    UIContext& context;
    Rack* const rack;
    juce::String title;
    int switchParameter = -1;
    std::unique_ptr<GlassButton> onSwitch;
    juce::OwnedArray<UlvakKnob> knobs;
    std::unique_ptr<TileSelector> selector;
    std::unique_ptr<GateSteps> gateSteps;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;

private:
    void attachRepaint (int row);

    // Whether the press that began the current mouse sequence was on the grip. The
    // card moves under the pointer while it is dragged, so the press position read
    // again in the card's new coordinates would no longer say.
    bool pressedOnGrip = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackCard)
};

// The lower-right panel "RACK": the TAIL card in the first slot and one card per
// render module in the processor's module order; dropping a dragged card in another
// slot changes that order as one undo step "Effect order".
class Rack : public Panel
{
public:
    Rack (UIContext& context, VesperonProcessor& processor);
    ~Rack() override;

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Takes the processor's order and lays the cards out by it; the editor calls it
    // whenever it sees the order change.
    void refreshOrder();

    juce::Rectangle<int> slotBounds (int slot) const;
    int slotAt (juce::Point<int> point) const;

    // From the cards only.
    void dragCard (RackCard& card, juce::Point<int> point);
    void dropCard (RackCard& card, juce::Point<int> point);

    RackCard* getCard (int moduleId) const;
    RackCard* getTailCard() const { return tailCard.get(); }
    const ModuleOrder& getOrder() const noexcept { return order; }
    RackCard* getDraggedCard() const noexcept { return draggedCard; }
    int getTargetSlot() const noexcept { return targetSlot; }

private:
    UIContext& context;
    VesperonProcessor& processor;
    std::unique_ptr<RackCard> tailCard;
    std::array<std::unique_ptr<RackCard>, numRenderModules> cards;
    ModuleOrder order = defaultModuleOrder();
    RackCard* draggedCard = nullptr;
    int targetSlot = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rack)
};
}
