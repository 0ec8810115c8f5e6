#pragma once
// Colours written as "(r,g,b)" in the hand-edited settings files: the text after
// the first "(" is split at "," and ")", the digits of each part form a number
// (taken modulo 256), and a part without digits is missing.
#include <QString>

#include <cstdint>
#include <optional>

namespace pulvex {

// $00BBGGRR when all three components are present.
std::optional<uint32_t> ColorTextToBGR(const QString& text);

} // namespace pulvex
