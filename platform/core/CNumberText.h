#pragma once
// Number text in the C locale's notation whatever the process locale is: the application
// object switches LC_NUMERIC to the user's locale at start-up, so printf-family calls would
// write "3,0" under a Russian one. Plain C++, so the dsp code can use it too.
#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace pulvex {

// The text printf gives in the C locale for "%.<precision>Le" (scientific) or
// "%.<precision>Lg" (general), inf and nan as "inf" and "nan". Precision is held to 0..60.
inline std::string CNumberText(long double x, std::chars_format format, int precision)
{
    char buf[128];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, format, std::clamp(precision, 0, 60));
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

} // namespace pulvex
