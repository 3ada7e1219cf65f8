/*
 * Computes the rack grid from its size in integer pixels, with a 12-pixel left margin, a 34-pixel
 * top and 6-pixel gaps, and moves one module within a module order.
 */
#include "RackLayout.h"

#include <algorithm>
#include <vector>

namespace vesperon::ui::v2
{
namespace
{
int slotWidth (int w) { return (juce::jmax (w - 24, 0) - 18) / 4; }
int slotHeight (int h) { return (juce::jmax (h - 44, 0) - 6) / 2; }
}

juce::Rectangle<int> rackSlotBounds (int w, int h, int slot)
{
    const auto cw = slotWidth (w), ch = slotHeight (h);
    // For a 424 by 250 rack, slots are 95 by 100, so slot 5 sits at x 113, y 140.
    return { 12 + (slot % 4) * (cw + 6), 34 + (slot / 4) * (ch + 6), cw, ch };
}

int rackSlotAt (int w, int h, juce::Point<int> p)
{
    const auto cw = slotWidth (w), ch = slotHeight (h);

    for (int slot = 1; slot < rackSlotCount; ++slot)
    {
        const auto s = rackSlotBounds (w, h, slot);

        if (juce::Rectangle<int> (s.getX() - 3, s.getY() - 3, cw + 6, juce::jmax (ch + 6, 0)).contains (p))
            return slot;
    }

    return -1;
}

ModuleOrder moveModuleToSlot (const ModuleOrder& order, int moduleId, int slot)
{
    if (slot < 1)
        return order;

    std::vector<int> rest (order.begin(), order.end());
    const auto found = std::find (rest.begin(), rest.end(), moduleId);

    if (found == rest.end())
        return order;

    rest.erase (found);
    // Moving module 2 to slot 6 in the order 0,1,2,3,4,5,6 removes it and inserts it at index 5,
    // giving 0,1,3,4,5,2,6.
    rest.insert (rest.begin() + std::min (slot - 1, numRenderModules - 1), moduleId);

    ModuleOrder result {};
    std::copy (rest.begin(), rest.end(), result.begin());
    return result;
}
}
