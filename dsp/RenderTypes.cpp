/*
 * Holds the out-of-line helpers for the render types: allocating a shared take, naming reverb
 * types, converting a length division into quarter-note beats under a time signature, and
 * comparing two settings snapshots field by field.
 */
#include "RenderTypes.h"

#include <algorithm>

namespace vesperon
{

std::shared_ptr<dsp::Take> dsp::makeSharedTake()
{
    return std::make_shared<Take>();
}

juce::String reverbTypeName (int type)
{
    // Indexed by the ReverbType value, so the order must match the enum.
    static const char* const names[] { "Room", "Chamber", "Hall", "Plate", "Cathedral", "Bloom", "Shimmer", "Echo Back" };
    return (type >= 0 && type < numReverbTypes) ? juce::String (names[type]) : juce::String();
}

double divisionBeats (int division, int numerator, int denominator) noexcept
{
    // One bar in quarter-note beats, with both signature fields clamped to at least 1; for
    // example, 6/8 gives 6 * 4 / 8 = 3 beats.
    const double bar = std::max (numerator, 1) * 4.0 / std::max (denominator, 1);

    switch (division)
    {
        case 0: return 0.25;
        case 1: return 0.5;
        case 2: return 1.0;
        case 4: return bar;
        case 5: return bar * 2.0;
        case 6: return bar * 4.0;
        // Covers the half bar (3) and any unknown division, so both give half a bar, which is 2
        // beats in 4/4.
        default: return bar * 0.5;
    }
}

// Exact float comparison is intended here, so the float-equal warning is silenced up to the
// closing macro.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wfloat-equal")

bool RenderSettings::operator== (const RenderSettings& o) const noexcept
{
    // A field added to RenderSettings must also be compared here; otherwise two snapshots that
    // differ only in that field compare equal.
    return sampleRate == o.sampleRate
        && lengthIsSync == o.lengthIsSync
        && lengthSync == o.lengthSync
        && lengthMs == o.lengthMs
        && bpm == o.bpm
        && timeSigNumerator == o.timeSigNumerator
        && timeSigDenominator == o.timeSigDenominator
        && reverbType == o.reverbType
        && shape == o.shape
        && width == o.width
        && level == o.level
        && highPass == o.highPass
        && lowCut == o.lowCut
        && lowPass == o.lowPass
        && riserOn == o.riserOn
        && riserPitch == o.riserPitch
        && riserCurve == o.riserCurve
        && satOn == o.satOn
        && satDrive == o.satDrive
        && satMix == o.satMix
        && sweepOn == o.sweepOn
        && sweepFrom == o.sweepFrom
        && sweepCurve == o.sweepCurve
        && modOn == o.modOn
        && modRate == o.modRate
        && modDepth == o.modDepth
        && tremOn == o.tremOn
        && tremRate == o.tremRate
        && tremDepth == o.tremDepth
        && curve == o.curve
        && gapMs == o.gapMs
        && tailMode == o.tailMode
        && tailSmooth == o.tailSmooth
        && reVerb == o.reVerb
        && freezeOn == o.freezeOn
        && freezeHold == o.freezeHold
        && gateOn == o.gateOn
        && gatePattern == o.gatePattern
        && gateRate == o.gateRate
        && moduleOrder == o.moduleOrder;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

} // namespace vesperon
