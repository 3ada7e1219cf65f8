#pragma once

#include "ModuleOrder.h"

#include <juce_graphics/juce_graphics.h>

namespace vesperon::ui::v2
{
// The rack's grid: eight slots in four columns and two rows below the panel title;
// slot 0 holds the TAIL card, slots 1..7 the modules in their running order.
constexpr int rackSlotCount = 8;

juce::Rectangle<int> rackSlotBounds (int rackWidth, int rackHeight, int slot);

// The module slot (1..7) whose rectangle, grown by 3 pixels so the gaps between
// slots belong to a neighbour, holds the point; -1 when none (the TAIL slot is
// never a target).
int rackSlotAt (int rackWidth, int rackHeight, juce::Point<int> point);

// The order after dropping a module's card on a slot: the module leaves its place
// and goes in at index min(slot - 1, 6) of the other six. A slot below 1 changes
// nothing.
ModuleOrder moveModuleToSlot (const ModuleOrder& order, int moduleId, int slot);
}
