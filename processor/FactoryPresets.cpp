/*
 * Holds the built-in preset table and answers lookups on it by index. Each entry has a category, a
 * name and a description, plus a few pairs of parameter row and plain value that are applied over
 * the defaults. The table is built once, on the first call of any accessor. A preset's index is
 * simply its place in that list, so reordering entries changes what every index means.
 */
#include "FactoryPresets.h"

#include "ParameterSpec.h"

namespace vesperon
{

namespace
{
    std::vector<FactoryPreset> buildFactoryPresets()
    {
        using namespace row;

        // Choice rows such as reverbType and lengthSync hold the choice index as a float, and
        // switches such as modOn hold 1.0f. Other rows hold the shown number, such as highPass at
        // 250.0f. The list holds 14 presets in four categories.
        return {
            { "Start here", "Classic Plate", "The sound everybody means when they say reverse reverb.",
              { { reverbType, 3.0f }, { lengthSync, 3.0f }, { shape, 50.0f } } },
            { "Start here", "Short Room Suck", "A quick inhale before the hit.",
              { { reverbType, 0.0f }, { lengthSync, 1.0f }, { shape, 70.0f } } },
            { "Start here", "Long Hall Swell", "A whole bar of air arriving at once.",
              { { reverbType, 2.0f }, { lengthSync, 4.0f }, { shape, 40.0f } } },
            { "Start here", "Cathedral Rise", "Two bars, stone walls, no hurry.",
              { { reverbType, 4.0f }, { lengthSync, 5.0f }, { shape, 35.0f }, { lowPass, 9000.0f } } },
            { "Vocals", "Ghost Vocal", "The line arrives before the singer does.",
              { { reverbType, 2.0f }, { lengthSync, 4.0f }, { shape, 55.0f }, { highPass, 250.0f },
                { lowPass, 9000.0f }, { modOn, 1.0f }, { modDepth, 40.0f } } },
            { "Vocals", "Breath In", "Short, bright, and out of the way of the words.",
              { { reverbType, 3.0f }, { lengthSync, 2.0f }, { shape, 80.0f }, { highPass, 400.0f },
                { width, 120.0f } } },
            { "Vocals", "Wide Lead Intro", "Spreads out to the sides, then lands in the middle.",
              { { reverbType, 1.0f }, { lengthSync, 3.0f }, { shape, 50.0f }, { width, 160.0f },
                { highPass, 200.0f } } },
            { "Drums and FX", "Snare Suck", "The classic pull into a snare.",
              { { reverbType, 0.0f }, { lengthSync, 2.0f }, { shape, 85.0f }, { lowCut, 3.0f },
                { satOn, 1.0f }, { satDrive, 35.0f } } },
            { "Drums and FX", "Riser Up", "Pitch and filter climb together into the drop.",
              { { reverbType, 5.0f }, { lengthSync, 5.0f }, { shape, 45.0f }, { riserOn, 1.0f },
                { riserPitch, -12.0f }, { riserCurve, 60.0f }, { sweepOn, 1.0f }, { sweepFrom, 300.0f } } },
            { "Drums and FX", "Tape Rewind", "Somebody grabbed the reel.",
              { { reverbType, 3.0f }, { lengthSync, 4.0f }, { shape, 40.0f }, { riserOn, 1.0f },
                { riserPitch, -24.0f }, { riserCurve, 30.0f }, { satOn, 1.0f }, { satDrive, 50.0f } } },
            { "Drums and FX", "Dark Lift", "All weight, no fizz.",
              { { reverbType, 4.0f }, { lengthSync, 4.0f }, { shape, 45.0f }, { highPass, 120.0f },
                { lowPass, 4000.0f }, { sweepOn, 1.0f }, { sweepFrom, 200.0f } } },
            { "Motion", "Stutter Swell", "Sixteenths, getting louder.",
              { { reverbType, 2.0f }, { lengthSync, 4.0f }, { shape, 50.0f }, { tremOn, 1.0f },
                { tremRate, 2.0f }, { tremDepth, 80.0f } } },
            { "Motion", "Pulse Gate", "Eighth-note chops that lock to the grid.",
              { { reverbType, 3.0f }, { lengthSync, 3.0f }, { shape, 30.0f }, { tremOn, 1.0f },
                { tremRate, 1.0f }, { tremDepth, 100.0f } } },
            { "Motion", "Shimmer Drift", "Slow, wide and slightly seasick.",
              { { reverbType, 5.0f }, { lengthSync, 4.0f }, { shape, 45.0f }, { width, 170.0f },
                { modOn, 1.0f }, { modRate, 0.5f }, { modDepth, 80.0f } } },
        };
    }
} // namespace

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // A function-local static is initialised once, even under concurrent first calls, and the
    // returned reference stays valid for the rest of the program.
    static const std::vector<FactoryPreset> presets = buildFactoryPresets();
    return presets;
}

int getNumFactoryPresets()
{
    return (int) getFactoryPresets().size();
}

juce::String getFactoryPresetName (int index)
{
    const auto& presets = getFactoryPresets();
    // isPositiveAndBelow rejects negative indices and those past the end, so -1 or 14 yields an
    // empty name rather than reading outside the vector.
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? presets[(size_t) index].name : juce::String();
}

juce::String getFactoryPresetCategory (int index)
{
    const auto& presets = getFactoryPresets();
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? presets[(size_t) index].category : juce::String();
}

juce::StringArray getFactoryPresetCategories()
{
    juce::StringArray categories;

    // Keeps first-appearance order with no duplicates, so the table gives "Start here", "Vocals",
    // "Drums and FX", "Motion". Matching is exact, so a category spelt differently would become a
    // fifth entry.
    for (const auto& preset : getFactoryPresets())
        categories.addIfNotAlreadyThere (preset.category);

    return categories;
}

} // namespace vesperon
