/*
 * Builds the rack from one tail card and one card per render module, each holding the knobs,
 * selector or gate steps its module needs. The Rack places the cards on the slot grid in the
 * processor's module order. Parameter attachments repaint a card when its switch or tail mode
 * changes. A press on a module card's grip followed by a drag sends positions, in rack
 * coordinates, to Rack::dragCard, which floats that card under the pointer and marks the target
 * slot. Release calls Rack::dropCard, which writes the new order to the processor and lays every
 * card out again.
 */
#include "Rack.h"

#include "AccentScope.h"
#include "EffectNames.h"
#include "Painters.h"
#include "TextStyles.h"
#include "VesperonProcessor.h"

#include <cmath>

namespace vesperon::ui::v2
{
namespace
{
// A knob on a card: the parameter row it controls and the label shown above it.
struct KnobRow
{
    int row;
    const char* label;
};

struct CardContents
{
    const char* description;
    std::vector<KnobRow> knobs;
};

// What each module's card holds, by module id; the TAIL and GATE cards add their
// selectors and steps on top.
CardContents contentsOf (int effect)
{
    // Any other id gets an empty description and no knobs.
    switch (effect)
    {
        case -1: return { "Lets the reverb ring on past the drop, as its own clip, and Smooth eases it in over the phrase.",
                          { { row::tailSmooth, "SMOOTH" } } };
        case 0: return { "Starts lower in pitch and climbs into the phrase, like tape speeding up.",
                         { { row::riserPitch, "DEPTH" }, { row::riserCurve, "CURVE" } } };
        case 1: return { "Warms and thickens the swell so it cuts through a busy mix.",
                         { { row::satDrive, "DRIVE" }, { row::satMix, "MIX" } } };
        case 2: return { "A filter that opens as the swell builds, from dark to bright.",
                         { { row::sweepFrom, "FROM" }, { row::sweepCurve, "CURVE" } } };
        case 3: return { "A gentle chorus that makes the swell drift and widen.",
                         { { row::modRate, "RATE" }, { row::modDepth, "DEPTH" } } };
        case 4: return { "Smooth chops in time with your project.", { { row::tremRate, "RATE" }, { row::tremDepth, "DEPTH" } } };
        case 5: return { "Chop the swell to a 16-step pattern, counted back from the drop. Click or drag the steps.", {} };
        case 6: return { "Holds the swell up, then lands.", { { row::freezeHold, "HOLD" } } };
        default: return { "", {} };
    }
}

// Matches case 5 above; that card's body is the steps and a rate selector instead of knobs.
constexpr int gateEffect = 5;

float plainOf (const UIContext& context, int r)
{
    return context.parameterCache.values[static_cast<size_t> (r)]->load();
}

// A choice read as an index, halves away from zero.
bool tailIsOff (const UIContext& context)
{
    // A mode value of 0.4 rounds to 0 and counts as off; 0.5 rounds to 1 and does not.
    return static_cast<int> (std::round (plainOf (context, row::tailMode))) == 0;
}
}

//==============================================================================
RackCard::RackCard (UIContext& c, Rack* owner, int effectId) : effect (effectId), context (c), rack (owner)
{
    // Read once: the knob rows are used here, and the description at the end as tooltip and
    // accessible text.
    const auto contents = contentsOf (effect);

    if (effect < 0)
    {
        title = "TAIL";
        getProperties().set ("accent", "second");
        selector = std::make_unique<TileSelector> (context, row::tailMode, 3);
        selector->setLabels ({ "OFF", "SHORT", "LONG" });
        addAndMakeVisible (*selector);
        addKnob (row::tailSmooth, "SMOOTH");
        // Replaces the switchOnIfOff callback that addKnob set, which would do nothing here
        // because the tail card has no switch parameter; moving Smooth instead writes 1.0 to the
        // tail mode when it is off.
        knobs.getLast()->onUserChange = [this] { turnTailOnIfOff(); };
        // Repaints whenever the tail mode changes, since isActive reads it for the highlight.
        attachRepaint (row::tailMode);
    }
    else
    {
        title = effectTitle (effect);
        // A negative value means the module has no switch, so the card gets no ON button.
        switchParameter = effectToggleParameter (effect);

        for (const auto& k : contents.knobs)
            addKnob (k.row, k.label);

        if (effect == gateEffect)
        {
            gateSteps = std::make_unique<GateSteps> (context);
            addAndMakeVisible (*gateSteps);
            selector = std::make_unique<TileSelector> (context, row::gateRate, 3);
            selector->setLabels ({ "1/8", "1/16", "1/32" });
            addAndMakeVisible (*selector);
        }
    }

    if (switchParameter >= 0)
    {
        onSwitch = std::make_unique<GlassButton> (context, switchParameter);
        onSwitch->setText ("ON");
        onSwitch->setGlassSize (34, 16);
        onSwitch->setTooltip ("Switch " + title.toLowerCase() + " on or off.");
        onSwitch->onStateChange = [this] (bool) { repaintOnChange(); };
        addAndMakeVisible (*onSwitch);
        // Also repaints on any change of the switch parameter, which isActive reads.
        attachRepaint (switchParameter);
    }

    setTooltip (contents.description);
    setTitle (title);
    setDescription (contents.description);
}

RackCard::~RackCard()
{
    // The attachments go first so that no repaint callback reaches the card while its children are
    // torn down.
    attachments.clear();
    gateSteps.reset();
    selector.reset();
    knobs.clear (true);
    onSwitch.reset();
}

void RackCard::attachRepaint (int r)
{
    // A row without a registered parameter gets no attachment and so no repaint.
    if (auto* p = context.parameters.getParameter (getParameterSpec (r).id))
        attachments.push_back (std::make_unique<juce::ParameterAttachment> (*p, [this] (float) { repaintOnChange(); }, nullptr));
}

void RackCard::addKnob (int r, const juce::String& label)
{
    auto* knob = knobs.add (new UlvakKnob (context, r));
    knob->setLabel (label);
    knob->setLabelAbove();
    knob->showLabelArea();
    knob->onUserChange = [this] { switchOnIfOff(); };
    addAndMakeVisible (knob);
}

bool RackCard::isOnGrip (juce::Point<float> p) const
{
    // The grip is the top-left 22 by 30 pixels; the tail card has none and cannot be dragged.
    return effect >= 0 && p.x < 22.0f && p.y < 30.0f;
}

bool RackCard::isActive() const
{
    if (effect < 0)
        return ! tailIsOff (context);

    // A module card without a switch is never drawn active.
    return switchParameter >= 0 && plainOf (context, switchParameter) >= 0.5f;
}

void RackCard::switchOnIfOff()
{
    if (switchParameter >= 0 && plainOf (context, switchParameter) < 0.5f)
        context.setParameter (switchParameter, 1.0f, title);
}

void RackCard::turnTailOnIfOff()
{
    if (tailIsOff (context))
        context.setParameter (row::tailMode, 1.0f, "Tail");
}

void RackCard::repaintOnChange()
{
    repaint();
}

void RackCard::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isOnGrip (e.position) ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void RackCard::mouseDown (const juce::MouseEvent& e)
{
    pressedOnGrip = isOnGrip (e.position);
}

void RackCard::mouseDrag (const juce::MouseEvent& e)
{
    // Positions go to the rack in its own coordinates, because the card moves under the pointer
    // while it is dragged.
    if (pressedOnGrip && rack != nullptr)
        rack->dragCard (*this, e.getEventRelativeTo (rack).position.roundToInt());
}

void RackCard::mouseUp (const juce::MouseEvent& e)
{
    if (! pressedOnGrip)
        return;

    pressedOnGrip = false;

    if (rack != nullptr)
        rack->dropCard (*this, e.getEventRelativeTo (rack).position.roundToInt());
}

void RackCard::resized()
{
    // Six-pixel margins; the header row is up to 20 tall, and take hands out the remaining height
    // until rest runs out. With height 112: h = 100, header 20, y = 26, rest 80, and the 4-pixel
    // gap leaves y = 30 and rest 76.
    const auto w = juce::jmax (getWidth() - 12, 0), h = juce::jmax (getHeight() - 12, 0);
    const auto header = juce::jmin (h, 20);

    if (onSwitch != nullptr)
        onSwitch->setBounds (6 + w - juce::jmin (w, 46), 6, juce::jmin (w, 46), header);

    auto y = 6 + header;
    auto rest = h - header;
    const auto take = [&rest] (int amount) { const auto n = juce::jmin (amount, rest); rest -= n; return n; };
    y += take (4);

    // The gate card stacks from the bottom: with y = 30 and rest 76, the selector lands at 82 to
    // 106, the steps sit 6 pixels above it at 46 to 76, and the 16 pixels left over stay empty
    // below the header.
    if (effect == gateEffect)
    {
        const auto selectorHeight = take (24);
        selector->setBounds (8, y + rest, juce::jmax (w - 4, 0), selectorHeight);
        take (6);
        const auto stepsHeight = take (30);
        gateSteps->setBounds (8, y + rest, juce::jmax (w - 4, 0), stepsHeight);
        return;
    }

    if (selector != nullptr)
    {
        // The tail selector sits right under the header, followed by a 2-pixel gap before the
        // knobs.
        const auto selectorHeight = take (24);
        selector->setBounds (8, y, juce::jmax (w - 4, 0), selectorHeight);
        y += selectorHeight;
        y += take (2);
    }

    if (knobs.isEmpty())
        return;

    // The width is split by integer division across the knobs: w = 100 with two knobs gives 50
    // each, at x 6 and 56, each using all the remaining height.
    const auto knobWidth = w / knobs.size();
    for (int i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (6 + i * knobWidth, y, knobWidth, rest);
}

void RackCard::paint (juce::Graphics& g)
{
    const AccentScope accent (this);
    const auto& theme = ThemeManager::instance();
    const auto W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());
    const auto active = isActive();

    paintGlassPanel (g, { 0.0f, 0.0f, W, H }, 6.0f);

    if (active)
    {
        g.setColour (themeColour (ColourToken::accent500, 0.13f));
        g.fillRoundedRectangle ({ 2.0f, 2.0f, juce::jmax (W - 4.0f, 0.0f), juce::jmax (H - 4.0f, 0.0f) }, 5.0f);
        g.setColour (themeColour (ColourToken::accent400, 0.95f));
        g.drawRoundedRectangle ({ 1.0f, 1.0f, juce::jmax (W - 2.0f, 0.0f), juce::jmax (H - 2.0f, 0.0f) }, 6.0f, 1.5f);
    }

    auto titleX = 8.0f;
    auto titleWidth = juce::jmax (W - 16.0f, 0.0f);
    const auto hh = juce::jmin (juce::jmax (H - 12.0f, 0.0f), 20.0f);

    if (effect >= 0)
    {
        g.setColour (theme.colour (ColourToken::textTertiary));
        for (const auto x : { 8.0f, 12.5f })
            for (const auto y : { hh / 2.0f, hh / 2.0f + 5.0f, hh / 2.0f + 10.0f })
                g.fillEllipse (x, y, 2.2f, 2.2f);

        const auto grip = juce::jmin (titleWidth, 10.0f);
        const auto gap = juce::jmin (titleWidth - grip, 6.0f);
        // With W = 200 the title moves from x 8 to 24 and narrows from 184 to 168.
        titleX += grip + gap;
        titleWidth -= grip + gap;
    }

    g.setColour (theme.colour (active ? ColourToken::accent300 : ColourToken::textSecondary));
    drawTrackedText (g, title, { titleX, 6.0f, titleWidth, hh }, TextStyleId::control, juce::Justification::centredLeft);
}

//==============================================================================
Rack::Rack (UIContext& c, VesperonProcessor& p) : Panel ("RACK"), context (c), processor (p)
{
    tailCard = std::make_unique<RackCard> (context, this, -1);
    addAndMakeVisible (*tailCard);

    for (int id = 0; id < numRenderModules; ++id)
    {
        cards[static_cast<size_t> (id)] = std::make_unique<RackCard> (context, this, id);
        addAndMakeVisible (*cards[static_cast<size_t> (id)]);
    }

    refreshOrder();
}

Rack::~Rack()
{
    // Closing mid-drag leaves the order as it was: nothing was written yet.
    draggedCard = nullptr;

    for (auto& card : cards)
        card.reset();

    tailCard.reset();
}

RackCard* Rack::getCard (int moduleId) const
{
    // Ids outside 0 to numRenderModules - 1, such as the tail's -1, give null.
    return juce::isPositiveAndBelow (moduleId, numRenderModules) ? cards[static_cast<size_t> (moduleId)].get() : nullptr;
}

void Rack::refreshOrder()
{
    order = processor.getModuleOrder();
    resized();
}

juce::Rectangle<int> Rack::slotBounds (int slot) const
{
    return rackSlotBounds (getWidth(), getHeight(), slot);
}

int Rack::slotAt (juce::Point<int> point) const
{
    return rackSlotAt (getWidth(), getHeight(), point);
}

void Rack::resized()
{
    if (tailCard != nullptr)
        tailCard->setBounds (slotBounds (0));

    for (int i = 1; i < rackSlotCount; ++i)
    {
        // Slot i shows the module at order index i - 1; the dragged card is skipped so that a
        // relayout does not pull it from under the pointer.
        auto* card = getCard (order[static_cast<size_t> (i - 1)]);

        if (card != nullptr && card != draggedCard)
            card->setBounds (slotBounds (i));
    }
}

void Rack::dragCard (RackCard& card, juce::Point<int> point)
{
    // Only one card is dragged at a time; another card's drag is ignored until the first is
    // dropped.
    if (draggedCard != nullptr && draggedCard != &card)
        return;

    if (draggedCard == nullptr)
    {
        draggedCard = &card;
        card.toFront (false);
    }

    card.setCentrePosition (point);
    // targetSlot is -1 over the tail slot or outside all slots, and paintOverChildren then draws
    // no outline.
    targetSlot = slotAt (point);
    repaint();
}

void Rack::dropCard (RackCard& card, juce::Point<int> point)
{
    if (draggedCard != nullptr && draggedCard != &card)
        return;

    const auto target = slotAt (point);
    // The drag state is cleared before refreshOrder so that resized places the dropped card in a
    // slot again.
    draggedCard = nullptr;
    targetSlot = -1;

    if (target >= 1)
    {
        // The order the processor holds now, not the one the drag began with: an undo
        // or a preset may have changed it in the meantime.
        const auto current = processor.getModuleOrder();
        const auto result = moveModuleToSlot (current, card.effect, target);

        // A drop that leaves the order unchanged, such as onto the card's own slot, writes nothing
        // and opens no undo step.
        if (result != current)
        {
            processor.undoManager.beginNewTransaction ("Effect order");
            processor.setModuleOrder (result);
        }
    }

    refreshOrder();
    repaint();
}

void Rack::paintOverChildren (juce::Graphics& g)
{
    if (draggedCard == nullptr || targetSlot < 1)
        return;

    const auto s = slotBounds (targetSlot);
    g.setColour (ThemeManager::instance().colour (ColourToken::accent400));
    // The outline is the slot grown by 2 pixels on each side.
    g.drawRoundedRectangle ({ static_cast<float> (s.getX() - 2), static_cast<float> (s.getY() - 2),
                              static_cast<float> (juce::jmax (s.getWidth() + 4, 0)), static_cast<float> (juce::jmax (s.getHeight() + 4, 0)) },
                            7.0f, 2.0f);
}
}
