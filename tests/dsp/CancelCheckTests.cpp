// How promptly a render can be called off, measured in work instead of time: every stage
// reports the samples it processes and looks at the cancel flag through a CancelCheck, so
// the longest stretch of work between two looks is a number the tests can bound.
#include "FinishingStages.h"
#include "RenderPipeline.h"
#include "ReverbTypes.h"
#include "SwellModules.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesperon;

namespace
{
    // At 16 kHz the 5 s signal below is 80000 frames per channel.
    constexpr double rate = 16000.0;

    // Long enough that every stage needs several stretches: 5 s of stereo at 16 kHz.
    juce::AudioBuffer<float> longSignal()
    {
        // Each case copies this buffer, so every stage starts from the same noise and none sees
        // another's output.
        return test::noiseTake (5.0, rate, 0.5f)->buffer;
    }

    // One stage bound to fixed arguments, together with the least total work it must report on the
    // 5 s signal.
    struct StageCase
    {
        std::string name;
        // Runs the stage in place on the buffer, reporting its work and its looks at the flag to
        // the given check.
        std::function<void (juce::AudioBuffer<float>&, CancelCheck&)> run;
        long long leastWork;   // what the stage cannot do with less: proves the counting covers it
    };

    // Work is counted per sample of each channel: 2 × 80000 = 160000 for one pass over the stereo
    // 5 s signal.
    const long long signalSamples = 2 * (long long) (5.0 * rate);

    std::vector<StageCase> stageCases()
    {
        std::vector<StageCase> cases;

        // One case per reverb type; the lambda captures type by value, so each case keeps its own
        // number. Type 6, whose tuning the Shimmer cases use, must report at least three passes
        // (480000), and the others one pass (160000).
        for (int type = 0; type < numReverbTypes; ++type)
            cases.push_back ({ "reverb type " + juce::String (type).toStdString(), [type] (juce::AudioBuffer<float>& b, CancelCheck& check)
                               {
                                   applyReverbType (b, type, ReverbTypeTuning::forType (type), 2.0f, 120.0, rate, &check);
                               },
                               (type == 6 ? 3 : 1) * signalSamples });

        const auto plate = ReverbTypeTuning::forType (3);
        const auto shimmer = ReverbTypeTuning::forType (6);

        // The two trailing arguments make the stage skip part of the input, so its floor is only 2
        // × 20000 = 40000, well below a full pass.
        cases.push_back ({ "reverb type, old input skipped", [] (juce::AudioBuffer<float>& b, CancelCheck& check)
                           { applyReverbType (b, 6, ReverbTypeTuning::forType (6), 0.3f, 120.0, rate, &check, 60000, 4000); },
                           2 * 20000 });
        // Octave shift and swell curve need only half a pass, 80000, as their floor.
        cases.push_back ({ "octave shift", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { shiftOctaveUp (b, rate, &check); },
                           signalSamples / 2 });
        cases.push_back ({ "ping-pong echo", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { applyPingPongEcho (b, 120.0, rate, &check); },
                           signalSamples });
        cases.push_back ({ "pitch riser", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { applyPitchRiser (b, -12.0f, 70.0f, &check); },
                           signalSamples });
        cases.push_back ({ "swell curve", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { applySwellCurve (b, 3, 60.0f, rate, &check); },
                           signalSamples / 2 });
        cases.push_back ({ "saturation", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { applySaturation (b, 80.0f, 50.0f, &check); },
                           signalSamples });
        cases.push_back ({ "filter sweep", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { applyFilterSweep (b, 200.0f, 40.0f, rate, &check); },
                           signalSamples });
        cases.push_back ({ "modulation", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { applyModulation (b, 2.0f, 80.0f, rate, &check); },
                           signalSamples });
        cases.push_back ({ "tremolo", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { applyTremolo (b, 2, 70.0f, 120.0, rate, &check); },
                           signalSamples });
        // A tempo of 1e9 makes the period shorter than a sample; the stage must still report a
        // full pass and keep every stretch within the bound.
        cases.push_back ({ "tremolo, period below a sample", [] (juce::AudioBuffer<float>& b, CancelCheck& check)
                           { applyTremolo (b, 3, 70.0f, 1.0e9, rate, &check); },
                           signalSamples });
        cases.push_back ({ "gate", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { applyGate (b, 0xA5A5, 1, 120.0, rate, &check); },
                           signalSamples });
        // Computing the envelope and applying it both report into the same check, so the floor is
        // two passes, 320000.
        cases.push_back ({ "freeze", [] (juce::AudioBuffer<float>& b, CancelCheck& check)
                           { applyFreezeEnvelope (b, computeFreezeEnvelope (b, 80.0f, rate, &check), &check); },
                           2 * signalSamples });
        cases.push_back ({ "re-verb", [plate] (juce::AudioBuffer<float>& b, CancelCheck& check)
                           { applyReVerb (b, 60.0f, 3, plate, 5.0, 120.0, rate, &check); },
                           signalSamples });
        cases.push_back ({ "re-verb, Shimmer", [shimmer] (juce::AudioBuffer<float>& b, CancelCheck& check)
                           { applyReVerb (b, 60.0f, 6, shimmer, 5.0, 120.0, rate, &check); },
                           3 * signalSamples });
        // The tail with the Shimmer tuning is held to the same three-pass floor as reverb type 6.
        cases.push_back ({ "forward tail", [shimmer] (juce::AudioBuffer<float>& b, CancelCheck& check)
                           { renderTail (b, 2, 60.0f, 6, shimmer, 4.0, 120.0, rate, &check); },
                           3 * signalSamples });
        cases.push_back ({ "high-pass and low-pass", [] (juce::AudioBuffer<float>& b, CancelCheck& check)
                           { applyHighLowPass (b, 200.0f, 5000.0f, rate, &check); },
                           signalSamples });
        cases.push_back ({ "stereo width", [] (juce::AudioBuffer<float>& b, CancelCheck& check) { applyStereoWidth (b, 150.0f, &check); },
                           signalSamples });
        return cases;
    }

}

TEST (CancelChecks, EveryStageLooksAtTheFlagWithinTheBound)
{
    const auto signal = longSignal();

    // Each case gets its own copy and a fresh check with no flag, so the counts belong to that
    // stage alone.
    for (const auto& c : stageCases())
    {
        auto b = signal;
        CancelCheck check;
        c.run (b, check);

        EXPECT_LE (check.longestStretch(), maxWorkBetweenCancelChecks) << c.name;
        // The floor catches a stage that does work without reporting it; such a stage could show a
        // short longestStretch while still running long between looks.
        EXPECT_GE (check.totalWork(), c.leastWork) << c.name;
    }
}

TEST (CancelChecks, AStageCalledOffAtItsFirstLookDoesNoMoreThanOneStretch)
{
    const auto signal = longSignal();

    for (const auto& c : stageCases())
    {
        auto b = signal;
        // The flag is raised before the run, so the first look stops the stage, and whatever it
        // did before that look is at most one stretch.
        CancelFlag raised { true };
        CancelCheck check (&raised);
        c.run (b, check);

        EXPECT_LE (check.totalWork(), maxWorkBetweenCancelChecks) << c.name;
    }
}

// A budget trips the check the way a raised flag does, at an exact amount of work.
TEST (CancelChecks, ARenderOfEveryTypeStopsWithinOneStretchOfBeingCalledOff)
{
    const auto take = test::pluckTake (6.0, rate);

    for (int type = 0; type < numReverbTypes; ++type)
    {
        const auto s = test::everythingOn (type, rate);

        CancelCheck whole;
        // A full render without a flag or budget gives the total work that the budgets below are
        // shares of; both this render and the cut ones run on one thread.
        const auto full = renderSwell (*take, s, whole, RenderThreads::one);
        ASSERT_FALSE (test::isEmptyRender (full)) << type;
        EXPECT_LE (whole.longestStretch(), maxWorkBetweenCancelChecks) << type;

        for (const double share : { 0.0, 0.2, 0.5, 0.9, 0.999 })
        {
            // For instance, a total of 1000000 at share 0.2 gives a budget of 200000; share 0
            // trips the check at its first look.
            const auto budget = (long long) (share * (double) whole.totalWork());
            CancelCheck check (nullptr, budget);
            const auto cut = renderSwell (*take, s, check, RenderThreads::one);

            // A cut render is empty yet keeps the reverb type name and length label of the full
            // render.
            EXPECT_TRUE (test::isEmptyRender (cut)) << type << " at " << share;
            EXPECT_EQ (cut.reverbTypeName, full.reverbTypeName);
            EXPECT_EQ (cut.lengthLabel, full.lengthLabel);
            // The stage running when the budget runs out may go on for at most one stretch past
            // it.
            EXPECT_LE (check.totalWork(), budget + maxWorkBetweenCancelChecks) << type << " at " << share;
        }
    }
}
