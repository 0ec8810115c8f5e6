#pragma once
#include "acquisition/analysis/RRData.h"

#include <span>

namespace pulvex {

// Power spectrum of the kept intervals (at least three), sampled once per mean
// interval Res.RRNN: the average of three Hann-windowed 1024-point segments.
// Writes SpectrumCount, SpectrumStep and SpectrumBins[0 … 511]; returns the
// scale of the last segment, by which the band powers are divided.
float CalcRRSpectrum(std::span<const float> Intervals, TRRIndices& Res);

// VLF, LF, HF from SpectrumBins and SpectrumStep divided by Scale, then TP and
// the shares and ratios derived from them.
void CalcRRBands(TRRIndices& Res, float Scale);

} // namespace pulvex
