/*
 * Converts between module ids and their text tokens, storing a running order as a comma-joined
 * list. Parsing any text always returns each of the seven ids exactly once.
 */
#include "ModuleOrder.h"

namespace vesperon
{

namespace
{
    // Indexed by module id, so the order here must match the RenderModule values.
    constexpr std::array<const char*, numRenderModules> tokens { "riser", "sat", "sweep", "mod", "trem", "gate", "freeze" };
}

ModuleOrder defaultModuleOrder() noexcept
{
    return { 0, 1, 2, 3, 4, 5, 6 };
}

const char* moduleToken (int id) noexcept
{
    return (id >= 0 && id < numRenderModules) ? tokens[(size_t) id] : "";
}

juce::String formatModuleOrder (const ModuleOrder& order)
{
    juce::String text;

    for (size_t i = 0; i < order.size(); ++i)
    {
        if (i > 0)
            text << ",";

        text << moduleToken (order[i]);
    }

    return text;
}

// Tokens are trimmed and lowercased. For example, " Sat ,riser,sat,bogus" gives sat, riser, then
// sweep, mod, trem, gate and freeze.
ModuleOrder parseModuleOrder (const juce::String& text)
{
    ModuleOrder order {};
    std::array<bool, numRenderModules> placed {};
    size_t count = 0;

    if (text.isNotEmpty())
    {
        int start = 0;

        for (;;)
        {
            const int comma = text.indexOfChar (start, ',');
            const auto token = text.substring (start, comma < 0 ? text.length() : comma).trim().toLowerCase();

            for (int id = 0; id < numRenderModules; ++id)
            {
                // A repeated token finds its id already placed and is dropped, which keeps count
                // at seven or fewer.
                if (! placed[(size_t) id] && token == tokens[(size_t) id])
                {
                    placed[(size_t) id] = true;
                    order[count++] = id;
                    break;
                }
            }

            if (comma < 0)
                break;

            start = comma + 1;
        }
    }

    // The ids not placed are appended in id order to complete the permutation.
    for (int id = 0; id < numRenderModules; ++id)
        if (! placed[(size_t) id])
            order[count++] = id;

    return order;
}

} // namespace vesperon
