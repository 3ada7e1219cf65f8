#pragma once

#include <cstddef>

namespace vesperon
{

// A block of floats for a render's working memory (rings, reverb lines, the re-verb's wet
// signal), taken from blocks kept since earlier renders when one fits. The first touch of
// a fresh page costs more than most of the work a render then does in it, and the system
// takes a large freed block's pages back at once: so a knob turn that renders again finds
// its memory already there. Render threads only (the pool has a lock); the contents are
// whatever an earlier render left, so every user writes before it reads.
class RenderMemory
{
public:
    RenderMemory() = default;
    explicit RenderMemory (std::size_t count);
    ~RenderMemory();

    RenderMemory (RenderMemory&& other) noexcept;
    RenderMemory& operator= (RenderMemory&& other) noexcept;
    RenderMemory (const RenderMemory&) = delete;
    RenderMemory& operator= (const RenderMemory&) = delete;

    float* data() const noexcept { return block; }
    std::size_t size() const noexcept { return count; }

    // Blocks smaller than this come from the ordinary heap, which keeps small blocks anyway.
    static constexpr std::size_t smallestKept = 16384;

    // Bytes of blocks no render holds that stay kept for the next renders; beyond it the
    // blocks given back longest ago go back to the system.
    static constexpr std::size_t keptBytes = std::size_t (32) << 20;

    // Blocks kept and not in use, and their bytes (for tests).
    static std::size_t blocksKept() noexcept;
    static std::size_t bytesKept() noexcept;

    // Gives every kept block back to the system, and so does each block given back
    // after it until the pool is next asked for one: what renders still held when the
    // last user went is not kept for renders that may never come. The plug-in runs it
    // when its last instance goes; a later instance's renders keep blocks again.
    static void releaseKept() noexcept;

private:
    void giveBack() noexcept;

    float* block = nullptr;
    std::size_t count = 0;      // floats asked for
    std::size_t capacity = 0;   // floats the block holds
};

// A few floats of one block seen as a run of its own (a reverb line, an allpass).
struct FloatRun
{
    float* start = nullptr;
    std::size_t length = 0;

    float* data() const noexcept { return start; }
    std::size_t size() const noexcept { return length; }
    float& operator[] (std::size_t i) const noexcept { return start[i]; }
};

} // namespace vesperon
