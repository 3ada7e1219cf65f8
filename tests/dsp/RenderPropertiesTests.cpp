/*
 * Runs renderSwell across a fixed table of setting variants and checks properties rather than
 * exact output. The first test sweeps every reverb type and variant at two rates over noise and
 * silence. It requires finite samples, swell and tail peaks of at most 1, a non-empty swell, and
 * exact silence out for silence in. The second test spoils fields with NaN or infinity and
 * requires output bit-identical to the unspoiled base.
 */
#include "BufferHelpers.h"
#include "RenderPipeline.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesperon;

namespace
{
    // A named edit applied on top of default settings.
    struct Variant
    {
        const char* name;
        std::function<void (RenderSettings&)> change;
    };

    // Built once and shared. Each change only assigns fields, so the variants are independent of
    // each other.
    const std::vector<Variant>& variants()
    {
        static const std::vector<Variant> list {
            { "defaults", [] (RenderSettings&) {} },
            { "every module", [] (RenderSettings& s)
              {
                  // Every module on, in a shuffled but complete permutation of 0 to 6.
                  s.riserOn = s.satOn = s.sweepOn = s.modOn = s.tremOn = s.gateOn = s.freezeOn = true;
                  s.gatePattern = 0x5A5A;
                  s.moduleOrder = { 6, 2, 0, 5, 1, 4, 3 };
              } },
            { "tail, re-verb and overlap", [] (RenderSettings& s) { s.tailMode = 2; s.reVerb = 100.0f; s.gapMs = -50.0f; s.tailSmooth = 0.0f; } },
            { "extremes high", [] (RenderSettings& s)
              {
                  // Upper ends of the ranges, with the high-pass set above the low-pass.
                  s.lengthIsSync = false; s.lengthMs = 100.0f; s.shape = 100.0f; s.width = 200.0f; s.level = 6.0f;
                  s.lowCut = 5; s.highPass = 2000.0f; s.lowPass = 500.0f; s.curve = 2; s.tailMode = 1; s.reVerb = 100.0f;
                  s.riserOn = true; s.riserPitch = -24.0f; s.riserCurve = 100.0f;
                  s.satOn = true; s.satDrive = 100.0f; s.satMix = 100.0f;
                  s.freezeOn = true; s.freezeHold = 100.0f;
                  s.modOn = true; s.modRate = 20.0f; s.modDepth = 100.0f;
              } },
            { "extremes low", [] (RenderSettings& s)
              {
                  // Lower ends: a 1/16 at 999 BPM, zero shape and width, the quietest level, plus
                  // a small gap.
                  s.lengthSync = 0; s.bpm = 999.0; s.shape = 0.0f; s.width = 0.0f; s.level = -24.0f; s.curve = 3;
                  s.gapMs = 5.0f; s.tremOn = true; s.tremRate = 5; s.tremDepth = 100.0f;
                  s.gateOn = true; s.gatePattern = 0x8001; s.gateRate = 2; s.sweepOn = true; s.sweepFrom = 0.0f; s.sweepCurve = 0.0f;
              } },
            { "out of range values", [] (RenderSettings& s)
              {
                  // Zero and negative time signature, indices past their tables, percentages above
                  // 100 or negative, a large negative gap, and an order with repeated and unknown
                  // ids.
                  s.lengthSync = 42; s.bpm = 5.0; s.timeSigNumerator = 0; s.timeSigDenominator = -3; s.curve = 17;
                  s.lowCut = 9; s.tremRate = -4; s.gateRate = 8; s.gatePattern = -1; s.tailMode = 5;
                  s.shape = 400.0f; s.width = -50.0f; s.level = 40.0f; s.reVerb = 250.0f; s.tailSmooth = -10.0f;
                  s.tremOn = s.gateOn = s.freezeOn = true; s.freezeHold = 500.0f; s.gapMs = -500.0f;
                  s.moduleOrder = { 9, -2, 0, 0, 6, 6, 3 };
              } },
            { "two bars", [] (RenderSettings& s) { s.lengthSync = 5; s.bpm = 140.0; s.tailMode = 1; s.reVerb = 30.0f; } },
        };

        return list;
    }

    // The phrase is checked only for finite samples; its peak is not bounded here.
    void expectSane (const dsp::RenderResult& r, const std::string& what)
    {
        EXPECT_TRUE (test::allFiniteAndNormal (r.swell)) << what;
        EXPECT_TRUE (test::allFiniteAndNormal (r.tail)) << what;
        EXPECT_TRUE (test::allFiniteAndNormal (r.phrase)) << what;
        EXPECT_LE (peakLevel (r.swell), 1.0f) << what;
        EXPECT_LE (peakLevel (r.tail), 1.0f) << what;
        EXPECT_GT (r.swell.getNumSamples(), 0) << what;
    }
}

TEST (RenderProperties, EveryTypeAndSpreadOnNoiseStaysFiniteAndInRange)
{
    // Two rates times seven variants times two takes: 28 renders per reverb type.
    for (const double sr : { 16000.0, 32000.0 })
    {
        const auto noise = test::noiseTake (0.4, sr, 0.9f);
        const auto silence = test::silentTake (0.4, sr);

        for (int type = 0; type < numReverbTypes; ++type)
        {
            for (const auto& v : variants())
            {
                RenderSettings s;
                s.sampleRate = sr;
                s.reverbType = type;
                v.change (s);

                const std::string what = std::string (v.name) + ", " + reverbTypeName (type).toStdString() + " at " + std::to_string ((int) sr);
                const auto r = renderSwell (*noise, s);
                expectSane (r, what);
                EXPECT_GT (peakLevel (r.swell), 0.0f) << what;

                const auto quiet = renderSwell (*silence, s);
                expectSane (quiet, what + ", silent");
                // Silence in must give exactly zero in all three buffers, not merely small values.
                EXPECT_EQ (peakLevel (quiet.swell), 0.0f) << what;
                EXPECT_EQ (peakLevel (quiet.tail), 0.0f) << what;
                EXPECT_EQ (peakLevel (quiet.phrase), 0.0f) << what;
            }
        }
    }
}

TEST (RenderProperties, NonFiniteFieldsRenderAsTheirDefaults)
{
    const auto take = test::pluckTake (0.3, 16000.0);
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const float finf = std::numeric_limits<float>::infinity();

    // Every module is on and a short tail with re-verb is added, so the spoiled fields act on a
    // render that includes every stage.
    RenderSettings base;
    base.sampleRate = 16000.0;
    base.riserOn = base.satOn = base.sweepOn = base.modOn = base.tremOn = base.gateOn = base.freezeOn = true;
    base.tailMode = 1;
    base.reVerb = 20.0f;
    const auto expected = renderSwell (*take, base);

    struct Case { const char* field; std::function<void (RenderSettings&)> spoil; };
    // Each case spoils one field or a pair. A bit-identical result means the field fell back to
    // its default, which is the value base leaves it at. The tail case keeps reVerb at base's 20,
    // so only tailSmooth differs.
    const Case cases[] {
        { "bpm nan", [] (RenderSettings& s) { s.bpm = std::numeric_limits<double>::quiet_NaN(); } },
        { "bpm inf", [] (RenderSettings& s) { s.bpm = std::numeric_limits<double>::infinity(); } },
        { "lengthMs", [&] (RenderSettings& s) { s.lengthMs = fnan; } },
        { "shape", [&] (RenderSettings& s) { s.shape = fnan; } },
        { "width", [&] (RenderSettings& s) { s.width = -finf; } },
        { "level", [&] (RenderSettings& s) { s.level = finf; } },
        { "highPass", [&] (RenderSettings& s) { s.highPass = fnan; } },
        { "lowPass", [&] (RenderSettings& s) { s.lowPass = fnan; } },
        { "riser", [&] (RenderSettings& s) { s.riserPitch = fnan; s.riserCurve = finf; } },
        { "sat", [&] (RenderSettings& s) { s.satDrive = fnan; s.satMix = fnan; } },
        { "sweep", [&] (RenderSettings& s) { s.sweepFrom = finf; s.sweepCurve = fnan; } },
        { "mod", [&] (RenderSettings& s) { s.modRate = finf; s.modDepth = fnan; } },
        { "trem", [&] (RenderSettings& s) { s.tremDepth = fnan; } },
        { "gap", [&] (RenderSettings& s) { s.gapMs = fnan; } },
        { "tail", [&] (RenderSettings& s) { s.tailSmooth = fnan; s.reVerb = 20.0f; } },
        { "freeze", [&] (RenderSettings& s) { s.freezeHold = -finf; } },
    };

    for (const auto& c : cases)
    {
        auto s = base;
        c.spoil (s);
        const auto r = renderSwell (*take, s);
        EXPECT_TRUE (test::bitIdentical (r.swell, expected.swell)) << c.field;
        EXPECT_TRUE (test::bitIdentical (r.tail, expected.tail)) << c.field;
        EXPECT_TRUE (test::bitIdentical (r.phrase, expected.phrase)) << c.field;
        EXPECT_EQ (r.lengthLabel, expected.lengthLabel) << c.field;
        // The reported tempo must be the default too, not the NaN or infinity given.
        EXPECT_EQ (r.bpm, expected.bpm) << c.field;
    }

    // A NaN rate falls back to 48 kHz, not to base's 16 kHz, and renders exactly as an explicit 48
    // kHz.
    auto badRate = base;
    badRate.sampleRate = std::numeric_limits<double>::quiet_NaN();
    auto defaultRate = base;
    defaultRate.sampleRate = 48000.0;
    const auto a = renderSwell (*take, badRate);
    EXPECT_EQ (a.sampleRate, 48000.0);
    EXPECT_TRUE (test::bitIdentical (a.swell, renderSwell (*take, defaultRate).swell));
}
