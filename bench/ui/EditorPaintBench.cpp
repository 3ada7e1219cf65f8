// What the editor costs per frame: the whole editor repainted into a software image at
// scales 1.0 and 2.0 with a real render shown, one idle frame (every listener stepped,
// nothing changed), frames of host automation (every parameter moved to a value not
// shown before, then the whole editor repainted) with what the text-layout cache and
// the heap hold after them, and frames of a resize drag (a size not met for a while,
// the whole editor repainted at it). Medians over repetitions.
#include "EditorTestSupport.h"
#include "InterfaceSettings.h"
#include "TextStyles.h"
#include "VesperonEditor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>

using namespace vesperon;

namespace
{
struct EditorFixture
{
    juce::ScopedJuceInitialiser_GUI runtime;
    test::ScratchUserFolders folders;
    VesperonProcessor processor;
    std::unique_ptr<VesperonEditor> editor;
    bool rendered = test::renderPhrase (processor);

    EditorFixture() { editor = std::make_unique<VesperonEditor> (processor); }
};

EditorFixture& fixture()
{
    static EditorFixture f;
    return f;
}

void repaintWithRender (benchmark::State& state)
{
    auto& f = fixture();

    if (! f.rendered)
    {
        state.SkipWithError ("no render arrived");
        return;
    }

    const float scale = static_cast<float> (state.range (0)) / 10.0f;
    const auto size = editorSizeForScale (scale);
    f.editor->setSize (size.x, size.y);
    juce::Image image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        f.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (size.x / 2, size.y / 2));
    }
}

// As a resize drag from 1.0 to 2.0 and on: every frame a size the last few hundred
// frames did not have, so nothing kept for another size helps it.
void resizeFrame (benchmark::State& state)
{
    auto& f = fixture();
    int step = 0;

    for (auto _ : state)
    {
        step = (step + 1) % 300;
        const auto size = editorSizeForScale (1.0f + static_cast<float> (step) / 300.0f);
        f.editor->setSize (size.x, size.y);
        juce::Image image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        f.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (size.x / 2, size.y / 2));
    }
}

void idleFrame (benchmark::State& state)
{
    auto& f = fixture();
    f.editor->setSize (1000, 700);

    for (int i = 0; i < 10; ++i)
        f.editor->getAnimation().tick();

    for (auto _ : state)
        f.editor->getAnimation().tick();
}

double heapBytesInUse()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
}

// As a host automates: each frame moves every parameter but "Capture" to a value it
// has not had before, lets the controls follow and repaints the whole editor.
void automatedFrame (benchmark::State& state)
{
    auto& f = fixture();
    f.editor->setSize (1000, 700);
    juce::Image image (juce::Image::ARGB, 1000, 700, true, juce::SoftwareImageType());
    static long long step = 0;
    const double heapBefore = heapBytesInUse();

    for (auto _ : state)
    {
        ++step;

        for (int r = 1; r < numParameterSpecs; ++r)
        {
            double whole = 0.0;
            const auto v = static_cast<float> (std::modf (static_cast<double> (step) * 0.6180339887 + r * 0.037, &whole));

            if (auto* parameter = f.processor.parameters.getParameter (getParameterSpec (r).id))
                parameter->setValueNotifyingHost (v);
        }

        f.processor.timerCallback();
        f.editor->getAnimation().tick();
        juce::Graphics g (image);
        f.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (500, 350));
    }

    // What the layouts hold shows as the heap they give back when emptied; the heap's
    // growth over the frames also moves with the renders the changes start.
    auto& cache = ui::TextLayoutCache::instance();
    state.counters["layouts"] = static_cast<double> (cache.layouts.size());
    state.counters["heapGrowthMB"] = (heapBytesInUse() - heapBefore) / 1.0e6;
    const double withLayouts = heapBytesInUse();
    cache.clear();
    state.counters["layoutsMB"] = (withLayouts - heapBytesInUse()) / 1.0e6;
}
}

BENCHMARK (repaintWithRender)->Arg (10)->Arg (20)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (resizeFrame)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (idleFrame)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (automatedFrame)->Unit (benchmark::kMillisecond)->Iterations (2000)->Repetitions (3);

BENCHMARK_MAIN();
