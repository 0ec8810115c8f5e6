#pragma once
// Colours of the analysis displays as system colours ($00BBGGRR: $0000FF is red).
// The widgets turn them into QColor through ColorFromBGR.
#include <cstdint>

namespace pulvex {

inline constexpr uint32_t clRed = 0x0000FF;
inline constexpr uint32_t clYellow = 0x00FFFF;
inline constexpr uint32_t clLime = 0x00FF00;
inline constexpr uint32_t clGray = 0x808080;
inline constexpr uint32_t clVLFBlue = 0xFFBF00; // a light blue

// Intervalogram points.
inline constexpr uint32_t clIntervalNormal = 0xFFA0A0;
inline constexpr uint32_t clIntervalExcluded = 0xA0A0FF;
inline constexpr uint32_t clIntervalSuspicious = 0x00FFFF;

} // namespace pulvex
