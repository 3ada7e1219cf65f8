/*
 * Maps each render module id to its on-screen title and to the parameter-table row of its switch
 * through one fixed table. Ids outside the table give empty text and -1.
 */
#include "EffectNames.h"

#include <array>

namespace vesperon::ui
{

namespace
{
struct EffectName
{
    const char* title;
    int toggleRow;
};

constexpr std::array<EffectName, 7> effectNames { {
    { "TAPE LIFT", 11 },   // riserOn
    { "GRIT", 14 },        // satOn
    { "OPEN-UP", 17 },     // sweepOn
    { "DRIFT", 20 },       // modOn
    { "PULSE", 23 },       // tremOn
    { "GATE", 33 },        // gateOn
    { "FREEZE", 31 },      // freezeOn
} };

bool isModuleId (int moduleId) noexcept
{
    // The accepted range follows the table's size, so adding an entry widens it with no other
    // change.
    return moduleId >= 0 && moduleId < static_cast<int> (effectNames.size());
}
} // namespace

juce::String effectTitle (int moduleId)
{
    return isModuleId (moduleId) ? juce::String (effectNames[static_cast<size_t> (moduleId)].title) : juce::String();
}

int effectToggleParameter (int moduleId) noexcept
{
    return isModuleId (moduleId) ? effectNames[static_cast<size_t> (moduleId)].toggleRow : -1;
}

} // namespace vesperon::ui
