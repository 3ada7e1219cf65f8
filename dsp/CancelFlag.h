#pragma once

#include <atomic>

namespace vesperon
{

// Set from another thread to abandon a render; the pipeline looks at it between
// stages and inside its long loops, and a cancelled render returns an empty result.
using CancelFlag = std::atomic<bool>;

inline bool isCancelled (const CancelFlag* cancel) noexcept
{
    return cancel != nullptr && cancel->load (std::memory_order_relaxed);
}

} // namespace vesperon
