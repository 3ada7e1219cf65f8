#include "RenderMemory.h"

#include <gtest/gtest.h>

using namespace vesperon;

TEST (RenderMemory, ABlockGivenBackServesTheNextNeedItFits)
{
    RenderMemory::releaseKept();
    const std::size_t size = 4 * RenderMemory::smallestKept;
    float* first = nullptr;

    {
        RenderMemory block (size);
        first = block.data();
        block.data()[size - 1] = 1.0f;   // every float asked for is there
    }

    EXPECT_EQ (RenderMemory::blocksKept(), 1u);

    struct Case { std::size_t need; bool reused; };
    const Case cases[] {
        { size, true },
        { size / 2, true },          // half of it still goes to the need
        { size / 2 - 1, false },     // less than half: the block waits for a larger need
        { size + 1, false },         // too small
        { RenderMemory::smallestKept - 1, false },
    };

    for (const auto& c : cases)
    {
        RenderMemory block (c.need);
        EXPECT_EQ (block.data() == first, c.reused) << c.need;
        EXPECT_EQ (block.size(), c.need);
    }

    // Small blocks are never kept, large ones are, one each.
    EXPECT_EQ (RenderMemory::blocksKept(), 3u);
    RenderMemory::releaseKept();
    EXPECT_EQ (RenderMemory::blocksKept(), 0u);
    EXPECT_EQ (RenderMemory::bytesKept(), 0u);
}

TEST (RenderMemory, WhatStaysKeptIsBoundedAndTheNewestStays)
{
    RenderMemory::releaseKept();
    const std::size_t floats = RenderMemory::keptBytes / sizeof (float) / 3;
    for (int i = 0; i < 5; ++i)
    {
        RenderMemory block (floats);
        const RenderMemory heldMeanwhile (floats);   // so that two blocks go back each time
        EXPECT_NE (block.data(), heldMeanwhile.data());
    }

    EXPECT_LE (RenderMemory::bytesKept(), RenderMemory::keptBytes);
    EXPECT_GE (RenderMemory::blocksKept(), 2u);

    // A block larger than everything that may stay is not kept at all.
    {
        RenderMemory huge (RenderMemory::keptBytes / sizeof (float) + 1);
    }

    EXPECT_LE (RenderMemory::bytesKept(), RenderMemory::keptBytes);

    // Moving a block hands it over once: it is given back once.
    RenderMemory::releaseKept();
    {
        RenderMemory a (RenderMemory::smallestKept);
        RenderMemory b (std::move (a));
        RenderMemory c;
        c = std::move (b);
        EXPECT_EQ (a.data(), nullptr);
        EXPECT_EQ (b.data(), nullptr);
        EXPECT_NE (c.data(), nullptr);
    }

    EXPECT_EQ (RenderMemory::blocksKept(), 1u);
    RenderMemory::releaseKept();
}

// Emptied while a render still holds a block (the last plug-in instance goes): that
// block goes back to the system when it is given back, and a pool asked again keeps
// blocks again.
TEST (RenderMemory, ABlockOutWhileThePoolIsEmptiedIsNotKept)
{
    RenderMemory::releaseKept();
    {
        RenderMemory out (2 * RenderMemory::smallestKept);

        {
            RenderMemory given (RenderMemory::smallestKept);
        }

        EXPECT_EQ (RenderMemory::blocksKept(), 1u);
        RenderMemory::releaseKept();
        EXPECT_EQ (RenderMemory::blocksKept(), 0u);
    }

    EXPECT_EQ (RenderMemory::blocksKept(), 0u);
    EXPECT_EQ (RenderMemory::bytesKept(), 0u);

    for (int round = 0; round < 2; ++round)
    {
        {
            RenderMemory again (RenderMemory::smallestKept);
        }

        EXPECT_EQ (RenderMemory::blocksKept(), 1u) << round;
        RenderMemory::releaseKept();
    }
}
