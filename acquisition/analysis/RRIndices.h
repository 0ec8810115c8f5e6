#pragma once
#include "acquisition/analysis/RRData.h"

#include <span>
#include <string>

namespace pulvex {

// The error text of a series with fewer than three usable intervals.
inline constexpr const char* cRRSmallSampleError = "Error=Маленькая выборка";

// Computes the indices of the beats in List (time order) into Res. Text is
// emptied, or holds cRRSmallSampleError when fewer than three intervals remain;
// then only Count (and RRNN, SDNN when the three-sigma rejection left too few)
// is written and the other fields keep what Res held.
void CalcRRIndices(std::span<const TRRData> List, TRRIndices& Res, std::string& Text);

} // namespace pulvex
