/*
 * Draws one random set of preset values and keeps a generator per thread. The small lambdas over
 * juce::Random give a uniform draw in [0, 1), a chance, linear and logarithmic ranges, a whole
 * number and an on/off switch. The settings come back in the fixed order PresetManager::randomise
 * applies them.
 */
#include "Randomiser.h"

#include "ParameterSpec.h"

#include <cmath>

namespace vesperon
{

std::vector<PresetSetting> drawRandomSettings (juce::Random& random)
{
    const auto u = [&random] { return random.nextFloat(); };
    const auto chance = [&u] (float p) { return u() < p; };
    const auto range = [&u] (float a, float b) { return a + u() * (b - a); };
    // Uniform in log space, so each octave is equally likely: for 60 .. 500 Hz, u = 0.5 gives
    // sqrt(60 × 500), about 173 Hz, not 280.
    const auto logRange = [&range] (float a, float b) { return std::exp (range (std::log (a), std::log (b))); };
    // nextInt (n) gives 0 .. n - 1, returned as a float.
    const auto whole = [&random] (int n) { return (float) random.nextInt (n); };
    const auto onOff = [&chance] (float p) { return chance (p) ? 1.0f : 0.0f; };

    std::vector<PresetSetting> settings;
    // Reserved for the 21 settings pushed below.
    settings.reserve (21);

    // Each push_back is its own statement so the draws happen in exactly this order.
    settings.push_back ({ row::lengthMode, 0.0f });  // Sync
    // whole (5) + 1 gives 1 .. 5.
    settings.push_back ({ row::lengthSync, whole (5) + 1.0f });  // 1/8 .. 2 Bars
    settings.push_back ({ row::reverbType, whole (8) });
    settings.push_back ({ row::shape, range (20.0f, 85.0f) });
    settings.push_back ({ row::width, range (80.0f, 170.0f) });
    // Half the time a high-pass from 60 to 500 Hz on a log scale, otherwise 20 Hz.
    settings.push_back ({ row::highPass, chance (0.5f) ? logRange (60.0f, 500.0f) : 20.0f });
    settings.push_back ({ row::lowCut, 0.0f });  // Off
    settings.push_back ({ row::lowPass, chance (0.4f) ? logRange (3000.0f, 14000.0f) : 20000.0f });
    settings.push_back ({ row::riserOn, onOff (0.25f) });
    // Gives -5 down to -24 in whole steps.
    settings.push_back ({ row::riserPitch, -5.0f - whole (20) });
    settings.push_back ({ row::riserCurve, range (25.0f, 75.0f) });
    settings.push_back ({ row::satOn, onOff (0.25f) });
    settings.push_back ({ row::satDrive, range (20.0f, 70.0f) });
    settings.push_back ({ row::sweepOn, onOff (0.25f) });
    settings.push_back ({ row::sweepFrom, logRange (150.0f, 2000.0f) });
    settings.push_back ({ row::modOn, onOff (0.25f) });
    settings.push_back ({ row::modRate, range (0.3f, 3.0f) });
    settings.push_back ({ row::modDepth, range (30.0f, 90.0f) });
    settings.push_back ({ row::tremOn, onOff (0.2f) });
    settings.push_back ({ row::tremRate, whole (6) });
    settings.push_back ({ row::tremDepth, range (50.0f, 100.0f) });

    return settings;
}

juce::Random& rollGenerator()
{
    // thread_local, so threads never share a generator. A default-constructed juce::Random seeds
    // itself.
    thread_local juce::Random generator;
    return generator;
}

} // namespace vesperon
