/*
 * Reads the real-time clock in milliseconds, or a value that tests pin atomically, and formats it
 * as local time.
 */
#include "WallClock.h"

#include <atomic>
#include <ctime>

namespace vesperon::platform
{

namespace
{
    // INT64_MIN marks that no pin is set, so that instant itself cannot be pinned.
    constexpr std::int64_t noOverride = INT64_MIN;
    std::atomic<std::int64_t> clockOverride { noOverride };
}

std::int64_t wallClockMilliseconds()
{
    const auto pinned = clockOverride.load();

    if (pinned != noOverride)
        return pinned;

    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    return static_cast<std::int64_t> (now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

juce::String formatLocalTime (const char* strftimeFormat)
{
    // Milliseconds are truncated to whole seconds, so 1700 ms gives 1 s.
    const auto seconds = static_cast<std::time_t> (wallClockMilliseconds() / 1000);
    std::tm local {};

    if (::localtime_r (&seconds, &local) == nullptr)
        return {};

    char text[128] {};
    // strftime returns 0 when the text does not fit in 128 bytes, which yields an empty String.
    const auto length = std::strftime (text, sizeof (text), strftimeFormat, &local);
    return juce::String::fromUTF8 (text, static_cast<int> (length));
}

void setWallClockOverride (std::optional<std::int64_t> millisecondsSinceEpoch)
{
    clockOverride.store (millisecondsSinceEpoch.has_value() ? *millisecondsSinceEpoch : noOverride);
}

} // namespace vesperon::platform
