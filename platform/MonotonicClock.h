#pragma once

#include <cstdint>
#include <time.h>

namespace vesperon
{
// A steady high-resolution counter for frame timing. Callers hold a reference to
// the interface so tests can hand in a clock they step themselves.
struct MonotonicClock
{
    virtual ~MonotonicClock() = default;

    // The current count; it never goes backwards on a real clock.
    virtual std::int64_t now() const = 0;

    // Counts per second.
    virtual std::int64_t ticksPerSecond() const = 0;
};

// CLOCK_MONOTONIC in nanoseconds: unaffected by wall-clock changes.
struct SystemMonotonicClock final : MonotonicClock
{
    std::int64_t now() const override
    {
        timespec ts {};
        clock_gettime (CLOCK_MONOTONIC, &ts);
        return static_cast<std::int64_t> (ts.tv_sec) * 1000000000 + static_cast<std::int64_t> (ts.tv_nsec);
    }

    std::int64_t ticksPerSecond() const override { return 1000000000; }
};

// The process's one system clock.
inline const MonotonicClock& systemMonotonicClock()
{
    static const SystemMonotonicClock clock;
    return clock;
}
}
