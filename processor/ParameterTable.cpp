/*
 * Turns one fixed table of parameter rows into the plug-in's host parameter layout. Each row's
 * kind picks the framework parameter class: Float rows get a range with the row's skew and a unit
 * label, Choice rows get labels from getChoiceList, and Bool and Int rows use their default and
 * bounds. A row's position sets its ID's version hint and whether hosts may automate it, so rows
 * keep their places. Float parameters read typed text through finiteNumberIn, which lets through
 * only a finite number.
 */
#include "ParameterSpec.h"

#include <cmath>
#include <optional>

namespace vesperon
{

namespace
{
    using K = ParameterKind;

    // Choice and Bool rows leave the range fields at zero. A Choice row's last field names its
    // label list in getChoiceList, and its default is an index into that list. For example,
    // lengthSync's 3 selects "1/2 Bar" and reverbType's 3 selects "Plate".
    constexpr ParameterSpec table[numParameterSpecs] {
        { K::Bool,   "captureOn",   "Capture",      0.0f,    0.0f,     1.0f,     1.0f,    "",     0 },
        { K::Choice, "lengthMode",  "Length Mode",  0.0f,    0.0f,     0.0f,     1.0f,    "",     1 },
        { K::Choice, "lengthSync",  "Length",       0.0f,    0.0f,     3.0f,     1.0f,    "",     2 },
        { K::Float,  "lengthMs",    "Length Time",  100.0f,  8000.0f,  1000.0f,  0.3191f, " ms",  0 },
        { K::Choice, "reverbType",  "Reverb Type",  0.0f,    0.0f,     3.0f,     1.0f,    "",     3 },
        { K::Float,  "shape",       "Shape",        0.0f,    100.0f,   50.0f,    1.0f,    " %",   0 },
        { K::Float,  "width",       "Width",        0.0f,    200.0f,   100.0f,   1.0f,    " %",   0 },
        { K::Float,  "level",       "Level",        -24.0f,  6.0f,     0.0f,     1.0f,    " dB",  0 },
        { K::Float,  "highPass",    "High Pass",    20.0f,   2000.0f,  20.0f,    0.301f,  " Hz",  0 },
        { K::Choice, "lowCut",      "Low Cut",      0.0f,    0.0f,     0.0f,     1.0f,    "",     5 },
        { K::Float,  "lowPass",     "Low Pass",     1000.0f, 20000.0f, 20000.0f, 0.43f,   " Hz",  0 },
        { K::Bool,   "riserOn",     "Pitch Riser",  0.0f,    0.0f,     0.0f,     1.0f,    "",     0 },
        { K::Float,  "riserPitch",  "Riser Pitch",  -24.0f,  0.0f,     -12.0f,   1.0f,    " st",  0 },
        { K::Float,  "riserCurve",  "Riser Curve",  0.0f,    100.0f,   50.0f,    1.0f,    " %",   0 },
        { K::Bool,   "satOn",       "Saturation",   0.0f,    0.0f,     0.0f,     1.0f,    "",     0 },
        { K::Float,  "satDrive",    "Sat Drive",    0.0f,    100.0f,   40.0f,    1.0f,    " %",   0 },
        { K::Float,  "satMix",      "Sat Mix",      0.0f,    100.0f,   100.0f,   1.0f,    " %",   0 },
        { K::Bool,   "sweepOn",     "Sweep",        0.0f,    0.0f,     0.0f,     1.0f,    "",     0 },
        { K::Float,  "sweepFrom",   "Sweep From",   100.0f,  8000.0f,  400.0f,   0.35f,   " Hz",  0 },
        { K::Float,  "sweepCurve",  "Sweep Curve",  0.0f,    100.0f,   50.0f,    1.0f,    " %",   0 },
        { K::Bool,   "modOn",       "Modulation",   0.0f,    0.0f,     0.0f,     1.0f,    "",     0 },
        { K::Float,  "modRate",     "Mod Rate",     0.1f,    8.0f,     0.8f,     0.4f,    " Hz",  0 },
        { K::Float,  "modDepth",    "Mod Depth",    0.0f,    100.0f,   50.0f,    1.0f,    " %",   0 },
        { K::Bool,   "tremOn",      "Tremolo",      0.0f,    0.0f,     0.0f,     1.0f,    "",     0 },
        { K::Choice, "tremRate",    "Trem Rate",    0.0f,    0.0f,     2.0f,     1.0f,    "",     4 },
        { K::Float,  "tremDepth",   "Trem Depth",   0.0f,    100.0f,   60.0f,    1.0f,    " %",   0 },
        { K::Choice, "curve",       "Curve",        0.0f,    0.0f,     0.0f,     1.0f,    "",     6 },
        { K::Float,  "gapMs",       "Gap",          -50.0f,  100.0f,   0.0f,     1.0f,    " ms",  0 },
        { K::Choice, "tailMode",    "Tail",         0.0f,    0.0f,     0.0f,     1.0f,    "",     7 },
        { K::Float,  "tailSmooth",  "Tail Smooth",  0.0f,    100.0f,   60.0f,    1.0f,    " %",   0 },
        { K::Float,  "reVerb",      "Re-verb",      0.0f,    100.0f,   0.0f,     1.0f,    " %",   0 },
        { K::Bool,   "freezeOn",    "Freeze",       0.0f,    0.0f,     0.0f,     1.0f,    "",     0 },
        { K::Float,  "freezeHold",  "Freeze Hold",  0.0f,    100.0f,   60.0f,    1.0f,    " %",   0 },
        { K::Bool,   "gateOn",      "Gate",         0.0f,    0.0f,     0.0f,     1.0f,    "",     0 },
        { K::Int,    "gatePattern", "Gate Pattern", 0.0f,    65535.0f, 65535.0f, 1.0f,    "",     0 },
        { K::Choice, "gateRate",    "Gate Rate",    0.0f,    0.0f,     1.0f,     1.0f,    "",     8 },
    };

    // Rows added after the first release carry a newer version hint, so hosts that
    // care about parameter versions can tell them apart.
    int versionHintOf (int r) noexcept { return r < 26 ? 1 : 2; }

    // The number text starts with (after blanks and a sign), when it is finite as a float.
    std::optional<float> finiteNumberIn (const juce::String& text)
    {
        // Only leading blanks are dropped, so " 12" reads as 12 and "x12" gives no value.
        const auto trimmed = text.trimStart();
        auto c = trimmed.getCharPointer();

        // At most one sign and then one dot are stepped over, so "+.5" and "-3" reach the digit
        // test but "--3" does not.
        if (*c == '+' || *c == '-')
            ++c;

        if (*c == '.')
            ++c;

        // Text such as "nan", "inf" or an empty string stops here, before the framework parses it.
        if (! juce::CharacterFunctions::isDigit (*c))
            return {};

        const auto value = trimmed.getFloatValue();
        // Digits beyond the float range parse as infinity and are refused here, as a NaN would be.
        return std::isfinite (value) ? std::optional<float> (value) : std::nullopt;
    }

    // The framework reads "nan", "inf" and numbers past the float range as values, and
    // text without a number as 0. None of them is a value anybody typed, so such text
    // leaves the parameter where it is: a NaN would pass the range's clamp and reach
    // the host. Hosts' generic editors reach this through the controller, a screen
    // reader through the knob.
    class FloatParameter final : public juce::AudioParameterFloat
    {
    public:
        using juce::AudioParameterFloat::AudioParameterFloat;

        // The result is a normalised 0 to 1 value, as the framework expects from this override.
        float getValueForText (const juce::String& text) const override
        {
            // The typed value is converted through the parameter's own range, so its skew and
            // clamp apply. For example, level's -3 in -24 to 6 dB gives 0.7.
            if (const auto typed = finiteNumberIn (text))
                return convertTo0to1 (*typed);

            // The framework keeps its own overrides private.
            return static_cast<const juce::AudioProcessorParameter&> (*this).getValue();
        }
    };
}

// r must lie in 0 to numParameterSpecs - 1; the returned row lives for the whole program.
const ParameterSpec& getParameterSpec (int r)
{
    return table[r];
}

juce::StringArray getChoiceList (int list)
{
    // List numbers match the table's last column; 0, which Float, Bool and Int rows carry, gives
    // an empty list.
    switch (list)
    {
        case 1: return { "Sync", "Time" };
        case 2: return { "1/16", "1/8", "1/4", "1/2 Bar", "1 Bar", "2 Bars", "4 Bars" };
        case 3: return { "Room", "Chamber", "Hall", "Plate", "Cathedral", "Bloom", "Shimmer", "Echo Back" };
        case 4: return { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" };
        case 5: return { "Off", "50 Hz", "100 Hz", "200 Hz", "400 Hz", "600 Hz" };
        case 6: return { "Build", "Even", "Late Rush", "Bloom" };
        case 7: return { "Off", "Short", "Long" };
        case 8: return { "1/8", "1/16", "1/32" };
        default: return {};
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Parameters are added in table order, which is also the order hosts list them.
    for (int r = 0; r < numParameterSpecs; ++r)
    {
        const auto& spec = table[r];
        // The first 26 rows, through tremDepth, get hint 1 and later ones get 2. Moving a row
        // across that boundary changes its ID as hosts see it.
        const juce::ParameterID id { spec.id, versionHintOf (r) };
        // Only row 0, captureOn, is left out of host automation.
        const bool automatable = r != 0;

        // A kind without a case here adds no parameter for its row.
        switch (spec.kind)
        {
            case ParameterKind::Float:
                // An interval of 0 makes the range continuous, and false keeps the skew one-sided
                // from the minimum. The suffix becomes the unit label hosts show.
                layout.add (std::make_unique<FloatParameter> (
                    id, spec.name,
                    juce::NormalisableRange<float> (spec.minValue, spec.maxValue, 0.0f, spec.skew, false),
                    spec.defaultValue,
                    juce::AudioParameterFloatAttributes().withLabel (spec.suffix).withAutomatable (automatable)));
                break;

            case ParameterKind::Bool:
                // The float default becomes a bool at 0.5; captureOn's 1.0 starts it on.
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    id, spec.name, spec.defaultValue >= 0.5f,
                    juce::AudioParameterBoolAttributes().withAutomatable (automatable)));
                break;

            case ParameterKind::Choice:
                // The default is truncated to an index into the row's list, so it must be below
                // that list's length.
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id, spec.name, getChoiceList (spec.choiceList), static_cast<int> (spec.defaultValue),
                    juce::AudioParameterChoiceAttributes().withAutomatable (automatable)));
                break;

            case ParameterKind::Int:
                // Bounds and default are truncated to int; the row's skew and suffix are not used
                // for this kind.
                layout.add (std::make_unique<juce::AudioParameterInt> (
                    id, spec.name, static_cast<int> (spec.minValue), static_cast<int> (spec.maxValue),
                    static_cast<int> (spec.defaultValue),
                    juce::AudioParameterIntAttributes().withAutomatable (automatable)));
                break;
        }
    }

    // The layout owns every parameter made above and is returned by value to its caller.
    return layout;
}

} // namespace vesperon
