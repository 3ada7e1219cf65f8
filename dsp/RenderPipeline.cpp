#include "RenderPipeline.h"

// Placeholder until the full pipeline lands: fills the result fields only.
namespace vesperon
{

double swellLengthSeconds (const RenderSettings& s)
{
    if (s.lengthIsSync)
        return divisionBeats (s.lengthSync, s.timeSigNumerator, s.timeSigDenominator) * 60.0 / juce::jlimit (20.0, 999.0, s.bpm);

    return juce::jlimit (0.1, 8.0, (double) s.lengthMs / 1000.0);
}

juce::String makeLengthLabel (const RenderSettings&) { return {}; }

juce::AudioBuffer<float> resampleTake (const dsp::Take&, double) { return {}; }

dsp::RenderResult renderSwell (const dsp::Take&, const RenderSettings& s, const CancelFlag*)
{
    dsp::RenderResult r;
    r.sampleRate = s.sampleRate;
    r.bpm = s.bpm;
    r.reverbTypeName = reverbTypeName (s.reverbType);
    return r;
}

} // namespace vesperon
