#pragma once
// The frame record the driver libraries hand out and the five entries the device objects bind.
// Every driver the program loads (the pulse oximeter's and the ECG devices') has this shape.
#include <cstdint>

namespace pulvex {

// Values[ch] is channel ch's sample; a channel the device was not asked for holds all bits set.
struct TDataFrame {
    float Values[32];
    std::uint32_t Cycles;
};
static_assert(sizeof(TDataFrame) == 132, "TDataFrame is shared with the driver libraries");

} // namespace pulvex
