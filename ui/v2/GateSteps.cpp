/*
 * Shows the gate pattern parameter as sixteen cells, bit i of the rounded pattern value being cell
 * i, and lets a press and drag paint cells on or off. Two parameter attachments repaint the
 * component whenever the pattern or the gate switch changes, and the pattern attachment also
 * carries the writes. A press opens an undo transaction and a gesture, and a drag writes only when
 * the pointer enters another cell. Release or destruction ends the gesture through endDrag, which
 * the dragging flag guards so that each begin has one end.
 */
#include "GateSteps.h"

#include "Painters.h"
#include "UIContext.h"

#include <cmath>

namespace vesperon::ui::v2
{
namespace
{
const char* const undoName = "Gate pattern";

std::unique_ptr<juce::ParameterAttachment> attachTo (UIContext& context, int row, juce::Component& owner)
{
    auto* parameter = context.parameters.getParameter (getParameterSpec (row).id);

    if (parameter == nullptr)
        return nullptr;

    // The callback only repaints; the values are read from the parameter cache in pattern() and
    // gateIsOn().
    return std::make_unique<juce::ParameterAttachment> (*parameter, [&owner] (float) { owner.repaint(); }, nullptr);
}
}

GateSteps::GateSteps (UIContext& ctx) : context (&ctx)
{
    setTitle ("Gate steps");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    patternAttachment = attachTo (ctx, row::gatePattern, *this);
    gateAttachment = attachTo (ctx, row::gateOn, *this);
}

GateSteps::~GateSteps()
{
    // Closed mid-drag (the editor went away): the host still sees the gesture end.
    endDrag();
    // endDrag runs first because it still needs the pattern attachment to end the gesture.
    gateAttachment.reset();
    patternAttachment.reset();
}

int GateSteps::pattern() const
{
    return static_cast<int> (std::lround (context->parameterCache.values[static_cast<size_t> (row::gatePattern)]->load()));
}

bool GateSteps::gateIsOn() const
{
    return context->parameterCache.values[static_cast<size_t> (row::gateOn)]->load() >= 0.5f;
}

int GateSteps::stepAt (float x) const
{
    const auto column = static_cast<float> (getWidth()) / static_cast<float> (stepCount);

    // Left of the first column (or not a number at all) is the first cell.
    if (! (column > 0.0f) || ! (x > 0.0f))
        return 0;

    // With width 160 each column is 10 wide: x = 35 gives 3.5, so cell 3; x = 200 gives 20,
    // clamped to cell 15.
    const auto i = x / column;
    return i >= static_cast<float> (stepCount - 1) ? stepCount - 1 : static_cast<int> (i);
}

void GateSteps::setStep (int index, bool on)
{
    if (patternAttachment == nullptr)
        return;

    const auto bit = 1 << index;
    const auto p = pattern();
    // With pattern 5 (cells 0 and 2 set), turning cell 1 on gives 7.
    const auto updated = on ? (p | bit) : (p & ~bit);
    patternAttachment->setValueAsPartOfGesture (static_cast<float> (updated));
}

void GateSteps::mouseDown (const juce::MouseEvent& e)
{
    if (patternAttachment == nullptr)
        return;

    // A second press without a release in between (another button) closes the first gesture.
    endDrag();

    if (auto* undo = context->parameters.undoManager)
        undo->beginNewTransaction (undoName);

    if (! gateIsOn())
        context->setParameter (row::gateOn, 1.0f, undoName);

    patternAttachment->beginGesture();
    dragging = true;

    const auto i = stepAt (e.position.x);
    lastStep = i;
    // The pressed cell's opposite state becomes the value painted into every cell the drag enters.
    paintValue = (pattern() & (1 << i)) == 0;
    setStep (i, paintValue);
}

void GateSteps::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto i = stepAt (e.position.x);

    // Cells jumped over between two drag events keep their state.
    if (i == lastStep)
        return;

    lastStep = i;
    setStep (i, paintValue);
}

void GateSteps::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void GateSteps::endDrag()
{
    if (dragging && patternAttachment != nullptr)
        patternAttachment->endGesture();

    dragging = false;
}

void GateSteps::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    paintGlassPanel (g, { 0.0f, 0.0f, w, h }, 4.0f);

    // Column pitch after a 3-pixel margin on each side; with w = 166 it is 10, and each cell is
    // 8.5 wide.
    const auto e = juce::jmax (w - 6.0f, 0.0f) / static_cast<float> (stepCount);
    const auto cw = e - 1.5f;
    const auto ch = juce::jmax (h - 6.0f, 0.0f);
    const auto bits = pattern();
    const auto on = gateIsOn() ? ThemeManager::instance().colour (ColourToken::accent400) : themeColour (ColourToken::accent500, 0.35f);
    const auto off = themeColour (ColourToken::edge, 0.35f);

    for (int i = 0; i < stepCount; ++i)
    {
        const auto x = 3.75f + static_cast<float> (i) * e;

        if ((bits & (1 << i)) != 0)
        {
            g.setColour (on);
            g.fillRoundedRectangle ({ x, 3.0f, cw, ch }, 1.5f);
        }
        else
        {
            g.setColour (off);
            g.drawRoundedRectangle ({ x + 0.5f, 3.5f, juce::jmax (cw - 1.0f, 0.0f), juce::jmax (ch - 1.0f, 0.0f) }, 1.5f, 1.0f);
        }
    }
}
}
