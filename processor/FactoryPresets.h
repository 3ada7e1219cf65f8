#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vesperon
{

// One value of a factory preset: a row of the parameter table and its plain value
// (the shown number, the choice index, or 0/1 for a switch).
struct PresetSetting
{
    int parameterIndex;
    float value;
};

// A factory preset is a short list of values on top of the defaults.
struct FactoryPreset
{
    juce::String category;
    juce::String name;
    juce::String description;
    std::vector<PresetSetting> settings;
};

// The built-in table, built on first use and never changed afterwards.
const std::vector<FactoryPreset>& getFactoryPresets();

int getNumFactoryPresets();

// Empty text for an index outside the table.
juce::String getFactoryPresetName (int index);
juce::String getFactoryPresetCategory (int index);

// Distinct categories in order of first appearance.
juce::StringArray getFactoryPresetCategories();

} // namespace vesperon
