// A drag-out writes its clip before the drag begins, so the first write is what the
// user waits for. It is measured against sox writing the very same samples as a
// 24-bit WAV (sox reads them from a raw float file), the two taking turns in one run;
// the figures are medians. A second drag of the same render only finds the file.
// Also the display's frame while a handle is dragged, at scale 1.0 and 2.0.
#include "DragButton.h"
#include "DropZone.h"
#include "Median.h"
#include "ScratchFolder.h"
#include "UserFolders.h"
#include "VesperonProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

using namespace vesperon;

namespace
{
struct NoDrag : ui::v2::ClipDragOutlet
{
    int drags = 0, failures = 0;
    void dragFile (const juce::String&) override { ++drags; }
    void showFailure (const juce::String&, const juce::String&) override { ++failures; }
};

// Four bars at 120 BPM and 48 kHz: 8 s of a noisy swell.
std::shared_ptr<dsp::RenderResult> fourBarSwell (int renderId)
{
    static juce::AudioBuffer<float> swell = []
    {
        juce::AudioBuffer<float> b (2, 8 * 48000);
        juce::Random random (7);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * static_cast<float> (i) / static_cast<float> (b.getNumSamples()));

        return b;
    }();

    auto r = std::make_shared<dsp::RenderResult>();
    r->swell.makeCopyOf (swell);
    r->sampleRate = 48000.0;
    r->renderId = renderId;
    r->reverbTypeName = "Hall";
    r->lengthLabel = "4 Bars";
    return r;
}

using vesperon::bench::median;

struct Bench
{
    juce::ScopedJuceInitialiser_GUI runtime;
    juce::File root = test::makeScratchFolder ("vesperon-clip-bench");
    NoDrag outlet;
    ui::v2::ScopedClipDragOutlet scopedOutlet { outlet };
    VesperonProcessor processor;

    Bench()
    {
        platform::setUserFolderOverrides (root.getChildFile ("Music"), root.getChildFile ("AppData"));
        auto take = dsp::makeSharedTake();
        take->buffer.setSize (2, 480);
        take->buffer.clear();
        processor.setTake (take);
    }

    ~Bench()
    {
        platform::setUserFolderOverrides ({}, {});
        root.deleteRecursively();
    }
};

double secondsOf (const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void firstClipWriteAgainstSox (benchmark::State& state)
{
    Bench bench;
    const auto raw = bench.root.getChildFile ("swell.f32");
    const auto soxOut = bench.root.getChildFile ("sox.wav");

    {
        const auto swell = fourBarSwell (1);
        juce::FileOutputStream out (raw);

        for (int i = 0; i < swell->swell.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                out.writeFloat (swell->swell.getSample (c, i));
    }

    const auto sox = "sox -q -t raw -r 48000 -e floating-point -b 32 -c 2 -L '" + raw.getFullPathName() + "' -b 24 '"
                   + soxOut.getFullPathName() + "'";
    std::vector<double> ours, theirs;
    int renderId = 1;

    for (auto _ : state)
    {
        // A new render each time, so every drag writes its file afresh.
        bench.processor.setRenderResult (fourBarSwell (++renderId));
        const auto runOurs = [&] { ours.push_back (secondsOf ([&] { ui::v2::startClipDrag (bench.processor, ui::v2::ClipKind::swell); })); };
        const auto runSox = [&] { theirs.push_back (secondsOf ([&] { benchmark::DoNotOptimize (std::system (sox.toRawUTF8())); })); };

        if (renderId % 2 == 0)
        {
            runOurs();
            runSox();
        }
        else
        {
            runSox();
            runOurs();
        }

        VesperonProcessor::getRendersFolder().deleteRecursively();
    }

    state.counters["ours_ms"] = median (ours) * 1000.0;
    state.counters["sox_ms"] = median (theirs) * 1000.0;
    state.counters["ratio"] = median (theirs) > 0.0 ? median (ours) / median (theirs) : 0.0;
    state.counters["failures"] = bench.outlet.failures;
}

void cachedDragStart (benchmark::State& state)
{
    Bench bench;
    bench.processor.setRenderResult (fourBarSwell (1));
    ui::v2::startClipDrag (bench.processor, ui::v2::ClipKind::swell);

    for (auto _ : state)
        ui::v2::startClipDrag (bench.processor, ui::v2::ClipKind::swell);

    state.counters["failures"] = bench.outlet.failures;
    state.counters["files"] = static_cast<double> (VesperonProcessor::getRendersFolder().getNumberOfChildFiles (juce::File::findFiles));
}
// One frame of the display while a handle is dragged: the shape moves every frame,
// so each frame hashes and repaints the whole drop zone (the peaks stay cached).
void dropZoneFrameWhileDragging (benchmark::State& state)
{
    Bench bench;
    auto result = fourBarSwell (1);
    result->phrase.makeCopyOf (result->swell);
    result->tail.makeCopyOf (result->swell);
    bench.processor.setRenderResult (result);
    bench.processor.refreshEditorView();

    ui::AnimationManager animation;
    auto context = ui::makeUIContext (bench.processor, animation);
    ui::v2::DropZone zone (context, bench.processor);
    zone.setSize (968, 226);
    const auto scale = static_cast<float> (state.range (0)) / 10.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (968.0f * scale), juce::roundToInt (226.0f * scale), true);
    auto* shape = bench.processor.parameters.getParameter ("shape");
    int step = 0;

    for (auto _ : state)
    {
        shape->setValueNotifyingHost (static_cast<float> (++step % 100) / 100.0f);

        if (zone.animationTick (1.0 / 30.0))
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            zone.paintEntireComponent (g, false);
        }
    }

    state.counters["rebuilds"] = zone.getPeaksRebuildCount();
}
} // namespace

BENCHMARK (dropZoneFrameWhileDragging)->Arg (10)->Arg (20)->Unit (benchmark::kMillisecond);
BENCHMARK (firstClipWriteAgainstSox)->Iterations (21)->Unit (benchmark::kMillisecond);
BENCHMARK (cachedDragStart)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
