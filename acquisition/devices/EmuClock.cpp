#include "acquisition/devices/EmuClock.h"

#include <chrono>

namespace pulvex {

namespace {
TEmuClock& Clock()
{
    static TEmuClock clock;
    return clock;
}
} // namespace

std::uint32_t EmuTimeGetTime()
{
    if (const TEmuClock& c = Clock())
        return c();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetEmuClock(TEmuClock clock)
{
    Clock() = std::move(clock);
}

} // namespace pulvex
