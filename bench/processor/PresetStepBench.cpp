#include "PresetManager.h"
#include "UserFolders.h"
#include "UserPresetFiles.h"
#include "VesperonProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
    // The preset arrows over a folder that holds the given number of preset files that
    // do not load, between the last factory preset and the one user preset that does:
    // each iteration is one press of ">" past all of them and one press of "<" back.
    void stepOverUnreadableFiles (benchmark::State& state)
    {
        const juce::ScopedJuceInitialiser_GUI runtime;
        const auto root = juce::File::createTempFile ("vesperon-bench");
        vesperon::platform::setUserFolderOverrides (root.getChildFile ("Music"), root.getChildFile ("AppData"));

        {
            vesperon::VesperonProcessor p;
            auto& presets = *p.presetManager;
            const auto folder = vesperon::getPresetsFolder();

            for (int i = 0; i < state.range (0); ++i)
                folder.getChildFile ("bad " + juce::String (i) + ".reverb").replaceWithText ("not xml");

            presets.saveUserPreset ("good");   // listed after every "bad ..."
            presets.loadFactoryPreset (13);

            for (auto _ : state)
            {
                presets.loadNext();
                presets.loadPrevious();
            }

            state.counters["files"] = static_cast<double> (state.range (0));
        }

        vesperon::platform::setUserFolderOverrides ({}, {});
        root.deleteRecursively();
    }
} // namespace

BENCHMARK (stepOverUnreadableFiles)->Arg (1000)->Arg (3000)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
