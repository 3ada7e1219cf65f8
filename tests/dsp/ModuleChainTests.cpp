// The module chain as the render runs it: on two threads, one per channel, it gives what one
// thread gives, in any order of the modules, and it can be called off at any point.
#include "BufferHelpers.h"
#include "SwellModules.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace vesperon;

namespace
{
    constexpr double rate = 16000.0;

    // A swell as the reverb leaves it: a rise, plucks and noise, the sides unlike.
    juce::AudioBuffer<float> swellOf (int channels, double seconds)
    {
        auto swell = test::pluckTake (seconds, rate, channels)->buffer;
        applyGainRamp (swell, 0, swell.getNumSamples(), 0.05f, 1.0f);
        return swell;
    }

    RenderSettings allModules (const char* order)
    {
        RenderSettings s;
        s.sampleRate = rate;
        s.riserOn = s.satOn = s.sweepOn = s.modOn = s.tremOn = s.gateOn = s.freezeOn = true;
        s.riserPitch = -7.0f;
        s.riserCurve = 70.0f;    // not the plain ramp
        s.sweepCurve = 30.0f;
        s.gatePattern = 0xA5F7;
        s.curve = 3;
        s.moduleOrder = parseModuleOrder (order);
        return s;
    }

    juce::AudioBuffer<float> chained (const juce::AudioBuffer<float>& swell, const RenderSettings& s, bool helpers,
                                      CancelCheck& check)
    {
        auto out = swell;
        check.allowHelperThreads (helpers);
        applySwellModules (out, s, check);
        return out;
    }
}

TEST (ModuleChain, TwoThreadsGiveWhatOneGivesInEveryOrder)
{
    const auto swell = swellOf (2, 3.0);

    struct Case { const char* order; bool riser, freeze; };
    const Case cases[] {
        { "riser,sat,sweep,mod,trem,gate,freeze", true, true },
        { "freeze,gate,trem,mod,sweep,sat,riser", true, true },    // the freeze measures what it applies
        { "sat,freeze,sweep,riser,gate,mod,trem", true, true },
        { "trem,riser,gate,sat,freeze,mod,sweep", false, true },
        { "mod,gate,riser,freeze,trem,sweep,sat", true, false },
    };

    for (const auto& c : cases)
    {
        auto s = allModules (c.order);
        s.riserOn = c.riser;
        s.freezeOn = c.freeze;

        CancelCheck oneCheck, twoCheck;
        const auto one = chained (swell, s, false, oneCheck);
        const auto two = chained (swell, s, true, twoCheck);

        EXPECT_TRUE (test::bitIdentical (one, two)) << c.order;
        EXPECT_FALSE (test::bitIdentical (one, swell)) << c.order;
        EXPECT_EQ (oneCheck.totalWork(), twoCheck.totalWork()) << c.order;
        EXPECT_LE (twoCheck.longestStretch(), maxWorkBetweenCancelChecks) << c.order;
        EXPECT_FALSE (twoCheck.hasStopped()) << c.order;
    }
}

// One channel runs on one thread, through the same modules in the same order.
TEST (ModuleChain, AMonoSwellGoesThroughEveryModule)
{
    const auto swell = swellOf (1, 3.0);
    const auto s = allModules ("riser,sat,sweep,mod,trem,gate,freeze");

    CancelCheck check;
    const auto out = chained (swell, s, true, check);

    auto byHand = swell;
    applyPitchRiser (byHand, s.riserPitch, s.riserCurve);
    applySwellCurve (byHand, s.curve, s.shape, rate);
    normaliseToPeak (byHand, 0.9f);
    const auto envelope = computeFreezeEnvelope (byHand, s.freezeHold, rate);
    applySaturation (byHand, s.satDrive, s.satMix);
    applyFilterSweep (byHand, s.sweepFrom, s.sweepCurve, rate);
    applyModulation (byHand, s.modRate, s.modDepth, rate);
    applyTremolo (byHand, s.tremRate, s.tremDepth, s.bpm, rate);
    applyGate (byHand, s.gatePattern, s.gateRate, s.bpm, rate);
    applyFreezeEnvelope (byHand, envelope);

    EXPECT_TRUE (test::bitIdentical (out, byHand));
    EXPECT_FALSE (check.hasStopped());
}

// Called off from another thread at any moment, the chain returns: neither thread is left
// waiting for a value the other will never post.
TEST (ModuleChain, CalledOffAtAnyPointLeavesNoThreadWaiting)
{
    const auto swell = swellOf (2, 3.0);

    for (const char* order : { "riser,sat,sweep,mod,trem,gate,freeze", "freeze,gate,trem,mod,sweep,sat,riser" })
    {
        const auto s = allModules (order);

        for (int i = 0; i < 40; ++i)
        {
            CancelFlag flag { false };
            CancelCheck check (&flag);
            test::raiseFlagDuring (flag, i * i * 20, [&] { chained (swell, s, true, check); });

            EXPECT_LE (check.longestStretch(), maxWorkBetweenCancelChecks) << order << " " << i;
        }

        // Raised before the first look: neither thread does more than a stretch.
        CancelFlag raised { true };
        CancelCheck check (&raised);
        chained (swell, s, true, check);
        EXPECT_TRUE (check.hasStopped()) << order;
        EXPECT_LE (check.totalWork(), maxWorkBetweenCancelChecks) << order;
    }
}

