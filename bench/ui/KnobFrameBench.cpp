// A frame while a rack knob is dragged with every module on, at scale 1.0 and 2.0:
// one drag step, then the editor painted inside the knob's own rectangle, as the
// frame's repaint of that knob does. The editor's budget for a frame is 4 ms at 1.0.
// And a frame of a card being carried over the rack: where the card was and where it
// went, and the target outline's slot.
#include "EditorTestSupport.h"
#include "GestureSequence.h"
#include "VesperonEditor.h"

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI runtime;
    test::ScratchUserFolders folders;
    VesperonProcessor processor;
    std::unique_ptr<VesperonEditor> editor;

    Fixture()
    {
        for (const auto* id : { "riserOn", "satOn", "sweepOn", "modOn", "tremOn", "gateOn", "freezeOn" })
            processor.parameters.getParameter (id)->setValueNotifyingHost (1.0f);
        editor = std::make_unique<VesperonEditor> (processor);
    }

    // The editor at a scale, and an image of its size to paint frames into.
    juce::Image openAt (float scale)
    {
        const auto size = editorSizeForScale (scale);
        editor->setSize (size.x, size.y);
        return { juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType() };
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Paints what a repaint of the area (in canvas units) would paint.
void paintArea (VesperonEditor& editor, juce::Image& image, juce::Rectangle<int> canvasArea, float scale)
{
    juce::Graphics g (image);
    g.reduceClipRegion (canvasArea.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
    editor.paintEntireComponent (g, true);
}

void knobDragFrame (benchmark::State& state)
{
    auto& f = fixture();
    const float scale = static_cast<float> (state.range (0)) / 10.0f;
    auto image = f.openAt (scale);

    auto& knob = *f.editor->getRack()->getCard (1)->knobs[0];
    const auto area = knob.getBoundsInParent() + knob.getParentComponent()->getPosition() + f.editor->getRack()->getPosition();
    const juce::Point<float> press (35.0f, 50.0f);
    knob.mouseDown (test::mouseEvent (knob, press, press));
    int step = 0;

    for (auto _ : state)
    {
        step = (step + 1) % 100;
        knob.mouseDrag (test::mouseEvent (knob, press - juce::Point<float> (0.0f, static_cast<float> (step)), press));
        f.editor->getAnimation().tick();
        paintArea (*f.editor, image, area, scale);
        benchmark::DoNotOptimize (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
    }

    knob.mouseUp (test::mouseEvent (knob, press, press, {}));
}

void cardDragFrame (benchmark::State& state)
{
    auto& f = fixture();
    const float scale = static_cast<float> (state.range (0)) / 10.0f;
    auto image = f.openAt (scale);

    auto& rack = *f.editor->getRack();
    auto& card = *rack.getCard (3);
    const juce::Point<int> grip (10, 12);
    const auto pressAt = card.getPosition() + grip;
    card.mouseDown (test::mouseEvent (card, grip.toFloat(), grip.toFloat()));
    int step = 0;

    for (auto _ : state)
    {
        step = (step + 7) % 400;
        const auto to = pressAt + juce::Point<int> (step, step / 4);
        const auto before = card.getBounds();
        card.mouseDrag (test::mouseEvent (card, (to - card.getPosition()).toFloat(), (pressAt - card.getPosition()).toFloat()));
        const auto dirty = before.getUnion (card.getBounds()).getUnion (rack.slotBounds (juce::jmax (rack.getTargetSlot(), 1)).expanded (4));
        paintArea (*f.editor, image, dirty + rack.getPosition(), scale);
        benchmark::DoNotOptimize (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
    }

    card.mouseUp (test::mouseEvent (card, (pressAt - card.getPosition()).toFloat(), (pressAt - card.getPosition()).toFloat(), {}));
}
}

BENCHMARK (knobDragFrame)->Arg (10)->Arg (20)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (cardDragFrame)->Arg (10)->Arg (20)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);

BENCHMARK_MAIN();
