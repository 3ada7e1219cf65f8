#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace vesperon::platform
{

// Milliseconds since 1970-01-01 00:00 UTC from the system's real-time clock.
std::int64_t wallClockMilliseconds();

// The wall-clock time formatted in the local time zone with strftime codes,
// for example "%Y%m%d-%H%M%S".
juce::String formatLocalTime (const char* strftimeFormat);

// Tests pin the clock to a fixed instant; nullopt lets it run again.
void setWallClockOverride (std::optional<std::int64_t> millisecondsSinceEpoch);

} // namespace vesperon::platform
