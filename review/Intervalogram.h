#pragma once
// The intervalogram of a beat list and its check of neighbouring intervals:
// an interval that differs from the last usable one by more than 20 % is
// suspicious and marks the beat where it starts (IsYellow).
#include "acquisition/analysis/RRData.h"

#include <cstdint>
#include <vector>

namespace pulvex {

enum class TIntervalKind : uint8_t { Normal, AfterExcluded, Suspicious };

struct TIntervalogram {
    // (k, interval in ms) for k = 1 .. beats - 1.
    std::vector<float> Points;
    // Colour of each point: decided by the interval before it.
    std::vector<TIntervalKind> Kinds;
};

// Clears and sets the beats' IsYellow marks and fills out; true when an
// interval was found suspicious.
bool FillIntervalogram(RRList& list, TIntervalogram& out);

} // namespace pulvex
