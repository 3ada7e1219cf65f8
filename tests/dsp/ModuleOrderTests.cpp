/*
 * Checks that parseModuleOrder turns loose text into a full order of the ids 0 to 6, and that
 * formatModuleOrder writes them back as riser, sat, sweep, mod, trem, gate and freeze. Names found
 * come first in the order given, and the ids not named follow in ascending order.
 */
#include "ModuleOrder.h"

#include <gtest/gtest.h>

#include <algorithm>

using vesperon::ModuleOrder;

TEST (ModuleOrder, ParsesForgivingly)
{
    struct Case { const char* text; ModuleOrder expected; };

    // Only commas separate, so "riser;sat" is one unknown name. Case and surrounding spaces are
    // ignored. Repeats, unknown names, empty entries and quoted names are dropped.
    const Case cases[] {
        { "", { 0, 1, 2, 3, 4, 5, 6 } },
        { "riser;sat", { 0, 1, 2, 3, 4, 5, 6 } },
        { "freeze,riser", { 6, 0, 1, 2, 3, 4, 5 } },
        { " Gate , TREM ", { 5, 4, 0, 1, 2, 3, 6 } },
        { "sat,sat,wobble,,riser", { 1, 0, 2, 3, 4, 5, 6 } },
        { "\"gate\",trem", { 4, 0, 1, 2, 3, 5, 6 } },
        { "freeze,gate,trem,mod,sweep,sat,riser", { 6, 5, 4, 3, 2, 1, 0 } },
        { ",,,,,,,,,freeze", { 6, 0, 1, 2, 3, 4, 5 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vesperon::parseModuleOrder (c.text), c.expected) << "text: " << c.text;
}

TEST (ModuleOrder, FormatsAndRoundTripsEveryPermutation)
{
    EXPECT_EQ (vesperon::formatModuleOrder (vesperon::defaultModuleOrder()), "riser,sat,sweep,mod,trem,gate,freeze");
    EXPECT_EQ (vesperon::formatModuleOrder ({ 0, 1, 9, 3, 4, 5, -1 }), "riser,sat,,mod,trem,gate,");

    ModuleOrder order = vesperon::defaultModuleOrder();
    int permutations = 0;

    do
    {
        ASSERT_EQ (vesperon::parseModuleOrder (vesperon::formatModuleOrder (order)), order);
        ++permutations;
    } while (std::next_permutation (order.begin(), order.end()));

    // 5040 is 7!, so starting next_permutation from the ascending default order visits each
    // ordering exactly once.
    EXPECT_EQ (permutations, 5040);
}

TEST (ModuleOrder, FormattingAParsedTextNormalisesIt)
{
    EXPECT_EQ (vesperon::formatModuleOrder (vesperon::parseModuleOrder ("  FREEZE,sat,sat ")), "freeze,sat,riser,sweep,mod,trem,gate");
}
