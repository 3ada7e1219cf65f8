#include "RenderMemory.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace vesperon
{

namespace
{
    struct KeptBlock
    {
        float* block;
        std::size_t capacity;
    };

    struct Pool
    {
        std::mutex mutex;
        std::vector<KeptBlock> blocks;   // in the order they were given back
        std::size_t bytes = 0;
        bool keeping = true;   // false from releaseKept until a block is next asked for
    };

    Pool& pool()
    {
        static Pool* const shared = new Pool();   // never destroyed: renders may end after static destruction
        return *shared;
    }
}

RenderMemory::RenderMemory (std::size_t floats) : count (floats)
{
    if (floats == 0)
        return;

    if (floats >= smallestKept)
    {
        auto& p = pool();
        const std::lock_guard<std::mutex> lock (p.mutex);
        p.keeping = true;

        // The smallest kept block that holds it, and not one so large that a bigger need
        // would go without.
        auto best = p.blocks.end();

        for (auto it = p.blocks.begin(); it != p.blocks.end(); ++it)
            if (it->capacity >= floats && it->capacity / 2 <= floats && (best == p.blocks.end() || it->capacity < best->capacity))
                best = it;

        if (best != p.blocks.end())
        {
            block = best->block;
            capacity = best->capacity;
            p.bytes -= capacity * sizeof (float);
            p.blocks.erase (best);
            return;
        }
    }

    block = new float[floats];
    capacity = floats;
}

RenderMemory::~RenderMemory()
{
    giveBack();
}

RenderMemory::RenderMemory (RenderMemory&& other) noexcept
    : block (std::exchange (other.block, nullptr)), count (std::exchange (other.count, 0)),
      capacity (std::exchange (other.capacity, 0))
{
}

RenderMemory& RenderMemory::operator= (RenderMemory&& other) noexcept
{
    if (this != &other)
    {
        giveBack();
        block = std::exchange (other.block, nullptr);
        count = std::exchange (other.count, 0);
        capacity = std::exchange (other.capacity, 0);
    }

    return *this;
}

void RenderMemory::giveBack() noexcept
{
    if (block == nullptr)
        return;

    float* const given = std::exchange (block, nullptr);
    const std::size_t givenCapacity = std::exchange (capacity, 0);
    count = 0;

    if (givenCapacity < smallestKept)
    {
        delete[] given;
        return;
    }

    float* notKept = nullptr;

    {
        auto& p = pool();
        const std::lock_guard<std::mutex> lock (p.mutex);

        if (! p.keeping)
        {
            notKept = given;   // the pool was emptied while this block was out
        }
        else
        {
            try
            {
                p.blocks.push_back ({ given, givenCapacity });
                p.bytes += givenCapacity * sizeof (float);

                // Beyond what stays kept, the blocks given back longest ago go.
                auto end = p.blocks.begin();

                while (p.bytes > keptBytes && end < p.blocks.end())
                {
                    p.bytes -= end->capacity * sizeof (float);
                    delete[] end->block;
                    ++end;
                }

                p.blocks.erase (p.blocks.begin(), end);
            }
            catch (const std::bad_alloc&)
            {
                notKept = given;   // no room to note it: it goes back to the system
            }
        }
    }

    delete[] notKept;
}

std::size_t RenderMemory::blocksKept() noexcept
{
    auto& p = pool();
    const std::lock_guard<std::mutex> lock (p.mutex);
    return p.blocks.size();
}

std::size_t RenderMemory::bytesKept() noexcept
{
    auto& p = pool();
    const std::lock_guard<std::mutex> lock (p.mutex);
    return p.bytes;
}

void RenderMemory::releaseKept() noexcept
{
    std::vector<KeptBlock> blocks;

    {
        auto& p = pool();
        const std::lock_guard<std::mutex> lock (p.mutex);
        blocks.swap (p.blocks);
        p.bytes = 0;
        p.keeping = false;
    }

    for (const auto& b : blocks)
        delete[] b.block;
}

} // namespace vesperon
