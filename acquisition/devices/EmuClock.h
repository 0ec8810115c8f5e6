#pragma once
// The millisecond clock that paces every replay. Differences are taken modulo 2^32, so a
// replay keeps its pace when the clock wraps.
#include <cstdint>
#include <functional>

namespace pulvex {

using TEmuClock = std::function<std::uint32_t()>;

// Milliseconds of a monotonic clock, wrapping at 2^32.
std::uint32_t EmuTimeGetTime();

// Replaces the clock (tests); an empty function restores the system's.
void SetEmuClock(TEmuClock clock);

} // namespace pulvex
