#pragma once

#include <juce_core/juce_core.h>

namespace vesperon::ui
{

// The on-screen title of a render module (0..6, as in the module order) and the table
// row of the switch that turns it on. The rack's cards and the drop zone's chips both
// read these, so a module is named the same everywhere. Any other id gives empty text
// and -1.
juce::String effectTitle (int moduleId);
int effectToggleParameter (int moduleId) noexcept;

} // namespace vesperon::ui
