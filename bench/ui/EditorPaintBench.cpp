// What the editor costs per frame: the whole editor repainted into a software image at
// scales 1.0 and 2.0 with a real render shown, and one idle frame (every listener
// stepped, nothing changed). Medians over repetitions.
#include "EditorTestSupport.h"
#include "InterfaceSettings.h"
#include "VesperonEditor.h"

#include <benchmark/benchmark.h>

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

void idleFrame (benchmark::State& state)
{
    auto& f = fixture();
    f.editor->setSize (1000, 700);

    for (int i = 0; i < 10; ++i)
        f.editor->getAnimation().tick();

    for (auto _ : state)
        f.editor->getAnimation().tick();
}
}

BENCHMARK (repaintWithRender)->Arg (10)->Arg (20)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);
BENCHMARK (idleFrame)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ReportAggregatesOnly (true);

BENCHMARK_MAIN();
