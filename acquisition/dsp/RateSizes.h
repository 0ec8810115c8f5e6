#pragma once
// Buffer lengths derived from a sample rate.
#include <cmath>

namespace pulvex {

// Samples in `seconds` at `rate` Hz, rounded half to even, never below one: a zero-length
// ring would make every modulo and every "last entry" lookup undefined.
inline int SamplesFor(double seconds, double rate)
{
    const double n = std::nearbyint(seconds * rate);
    if (!(n >= 1))
        return 1;
    if (n > 1e8) // beyond any real device; keeps the allocation sane for a garbage rate
        return 100000000;
    return static_cast<int>(n);
}

} // namespace pulvex
