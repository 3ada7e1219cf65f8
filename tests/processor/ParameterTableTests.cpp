/*
 * Checks the parameter layout the processor publishes against a table written out by hand. One
 * test checks each row's ID, name, kind, range, default, label, automation flag and version hint,
 * plus the concrete JUCE class behind it. Another checks the choice lists, including that the
 * reverb-type list follows the renderer's type names. A third checks that the parameter cache's
 * value pointers stay bound and see new values after `replaceState`.
 */
#include "TestSupport.h"

using namespace vesperon;

namespace
{
    // One row of the hand-written table: minimum, maximum and default are in plain units, not
    // normalised, and label is the unit suffix shown after the value, empty when there is none.
    struct Expected
    {
        const char* id;
        const char* name;
        ParameterKind kind;
        float min, max, def;
        const char* label;
    };

    // The table as users and hosts know it, written out independently of the code.
    const Expected expected[numParameterSpecs] {
        { "captureOn", "Capture", ParameterKind::Bool, 0, 1, 1, "" },
        { "lengthMode", "Length Mode", ParameterKind::Choice, 0, 1, 0, "" },
        { "lengthSync", "Length", ParameterKind::Choice, 0, 6, 3, "" },
        { "lengthMs", "Length Time", ParameterKind::Float, 100, 8000, 1000, " ms" },
        { "reverbType", "Reverb Type", ParameterKind::Choice, 0, 7, 3, "" },
        { "shape", "Shape", ParameterKind::Float, 0, 100, 50, " %" },
        { "width", "Width", ParameterKind::Float, 0, 200, 100, " %" },
        { "level", "Level", ParameterKind::Float, -24, 6, 0, " dB" },
        { "highPass", "High Pass", ParameterKind::Float, 20, 2000, 20, " Hz" },
        { "lowCut", "Low Cut", ParameterKind::Choice, 0, 5, 0, "" },
        { "lowPass", "Low Pass", ParameterKind::Float, 1000, 20000, 20000, " Hz" },
        { "riserOn", "Pitch Riser", ParameterKind::Bool, 0, 1, 0, "" },
        { "riserPitch", "Riser Pitch", ParameterKind::Float, -24, 0, -12, " st" },
        { "riserCurve", "Riser Curve", ParameterKind::Float, 0, 100, 50, " %" },
        { "satOn", "Saturation", ParameterKind::Bool, 0, 1, 0, "" },
        { "satDrive", "Sat Drive", ParameterKind::Float, 0, 100, 40, " %" },
        { "satMix", "Sat Mix", ParameterKind::Float, 0, 100, 100, " %" },
        { "sweepOn", "Sweep", ParameterKind::Bool, 0, 1, 0, "" },
        { "sweepFrom", "Sweep From", ParameterKind::Float, 100, 8000, 400, " Hz" },
        { "sweepCurve", "Sweep Curve", ParameterKind::Float, 0, 100, 50, " %" },
        { "modOn", "Modulation", ParameterKind::Bool, 0, 1, 0, "" },
        { "modRate", "Mod Rate", ParameterKind::Float, 0.1f, 8, 0.8f, " Hz" },
        { "modDepth", "Mod Depth", ParameterKind::Float, 0, 100, 50, " %" },
        { "tremOn", "Tremolo", ParameterKind::Bool, 0, 1, 0, "" },
        { "tremRate", "Trem Rate", ParameterKind::Choice, 0, 5, 2, "" },
        { "tremDepth", "Trem Depth", ParameterKind::Float, 0, 100, 60, " %" },
        { "curve", "Curve", ParameterKind::Choice, 0, 3, 0, "" },
        { "gapMs", "Gap", ParameterKind::Float, -50, 100, 0, " ms" },
        { "tailMode", "Tail", ParameterKind::Choice, 0, 2, 0, "" },
        { "tailSmooth", "Tail Smooth", ParameterKind::Float, 0, 100, 60, " %" },
        { "reVerb", "Re-verb", ParameterKind::Float, 0, 100, 0, " %" },
        { "freezeOn", "Freeze", ParameterKind::Bool, 0, 1, 0, "" },
        { "freezeHold", "Freeze Hold", ParameterKind::Float, 0, 100, 60, " %" },
        { "gateOn", "Gate", ParameterKind::Bool, 0, 1, 0, "" },
        { "gatePattern", "Gate Pattern", ParameterKind::Int, 0, 65535, 65535, "" },
        { "gateRate", "Gate Rate", ParameterKind::Choice, 0, 2, 1, "" },
    };
}

TEST (ParameterTable, LayoutHasEveryRowInTableOrderWithItsRangeDefaultLabelAndVersion)
{
    VesperonProcessor p;
    const auto& params = p.getParameters();
    // Stops here when the counts differ, so the loop below never indexes `params` past its end.
    ASSERT_EQ (params.size(), numParameterSpecs);

    for (int r = 0; r < numParameterSpecs; ++r)
    {
        // Tags every failure in this iteration with the row's ID, so a mismatch names its
        // parameter.
        SCOPED_TRACE (expected[r].id);
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[r]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), expected[r].id);
        // A maximum length of 100 asks for the full name, so no name in the table comes back
        // shortened.
        EXPECT_EQ (param->getName (100), expected[r].name);
        // Only row 0 (captureOn) is kept out of host automation; every other row must be
        // automatable.
        EXPECT_EQ (param->isAutomatable(), r != 0);
        EXPECT_EQ (param->getLabel(), expected[r].label);
        // Rows 0 to 25 (captureOn through tremDepth) carry version hint 1; rows from 26 (curve) on
        // carry 2.
        EXPECT_EQ (param->getVersionHint(), r < 26 ? 1 : 2);
        EXPECT_FLOAT_EQ (param->getNormalisableRange().start, expected[r].min);
        EXPECT_FLOAT_EQ (param->getNormalisableRange().end, expected[r].max);
        // The default is stored normalised, so it is mapped back to plain units before comparing,
        // e.g. lengthMs must come back as 1000 within 100 to 8000.
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), expected[r].def);
        EXPECT_EQ (getParameterSpec (r).kind, expected[r].kind);

        // Maps the row's kind to the JUCE class that must back it; a Choice row must be an
        // AudioParameterChoice, and so on.
        const bool kindMatches = [&]
        {
            switch (expected[r].kind)
            {
                case ParameterKind::Float:  return dynamic_cast<juce::AudioParameterFloat*> (param) != nullptr;
                case ParameterKind::Bool:   return dynamic_cast<juce::AudioParameterBool*> (param) != nullptr;
                case ParameterKind::Choice: return dynamic_cast<juce::AudioParameterChoice*> (param) != nullptr;
                case ParameterKind::Int:    return dynamic_cast<juce::AudioParameterInt*> (param) != nullptr;
            }
            // Reached only for a kind value outside the four cases, which counts as a mismatch.
            return false;
        }();
        EXPECT_TRUE (kindMatches);
    }

    // Skewed ranges: the midpoint of the knob sits where the skew puts it.
    auto* lengthMs = dynamic_cast<juce::AudioParameterFloat*> (p.parameters.getParameter ("lengthMs"));
    EXPECT_FLOAT_EQ (lengthMs->range.skew, 0.3191f);
    EXPECT_FLOAT_EQ (dynamic_cast<juce::AudioParameterFloat*> (p.parameters.getParameter ("modRate"))->range.skew, 0.4f);
    // An interval of 0 keeps lengthMs continuous rather than stepped.
    EXPECT_FLOAT_EQ (lengthMs->range.interval, 0.0f);
}

TEST (ParameterTable, ChoiceListsHoldTheirItemsAndUnknownListsAreEmpty)
{
    // Indices 0 and 9 name no list and must give an empty array rather than fail.
    EXPECT_TRUE (getChoiceList (0).isEmpty());
    EXPECT_TRUE (getChoiceList (9).isEmpty());
    EXPECT_EQ (getChoiceList (4), juce::StringArray ({ "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" }));
    EXPECT_EQ (getChoiceList (2), juce::StringArray ({ "1/16", "1/8", "1/4", "1/2 Bar", "1 Bar", "2 Bars", "4 Bars" }));

    // The reverb-type list is the renderer's type order.
    const auto types = getChoiceList (3);
    // Stops before the loop if the sizes differ, so `types[t]` is only read for indices the list
    // holds.
    ASSERT_EQ (types.size(), numReverbTypes);

    for (int t = 0; t < numReverbTypes; ++t)
        EXPECT_EQ (types[t], reverbTypeName (t));

    VesperonProcessor p;
    auto* gateRate = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter ("gateRate"));
    // gateRate builds its own three items, and its index 1 ("1/16") is the default of 1 from the
    // table.
    EXPECT_EQ (gateRate->choices, juce::StringArray ({ "1/8", "1/16", "1/32" }));
    EXPECT_EQ (gateRate->getIndex(), 1);
}

TEST (ParameterCache, SeesNewValuesAfterTheStateIsReplacedWithoutRebinding)
{
    VesperonProcessor p;
    // Keeps the cached pointer for width so the test can later show it is the same object after
    // the state is replaced.
    const auto* before = p.parameterCache.values[row::width];
    EXPECT_FLOAT_EQ (before->load(), 100.0f);

    auto state = p.parameters.copyState();

    // Parameters appear as children of the copied state tree, matched by their "id" property; only
    // width's "value" is changed.
    for (auto child : state)
        if (child.getProperty ("id").toString() == "width")
            child.setProperty ("value", 37.5f, nullptr);

    p.parameters.replaceState (state);
    // The same pointer now reads 37.5, so the cache follows the replaced state without being
    // rebound.
    EXPECT_EQ (p.parameterCache.values[row::width], before);
    EXPECT_FLOAT_EQ (p.parameterCache.values[row::width]->load(), 37.5f);
    EXPECT_EQ (p.parameterCache.parameters, &p.parameters);

    // Every slot of the cache must be bound, not just width's.
    for (auto* value : p.parameterCache.values)
        EXPECT_NE (value, nullptr);
}
