#pragma once
// The histogram of interval durations with its colour bands and their legend.
#include "acquisition/analysis/RRData.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace pulvex {

struct THistogramBar {
    double From = 0;   // ms
    double To = 0;     // ms
    double Height = 0; // share of the counted intervals, 0 … 1
};

// 28 bars of 50 ms from 300 ms, or none when nothing was counted.
std::vector<THistogramBar> MakeHistogram(const TRRIndices& Ind);

// A stripe over the plot's height between two durations.
struct THistogramBand {
    double From = 0; // ms
    double To = 0;   // ms
    uint32_t Color = 0;
    double Transparency = 0; // 0 opaque … 1 invisible
    bool BehindGrid = true;  // false: the grid does not show through it
};

const std::array<THistogramBand, 5>& HistogramColorBands();

struct THistogramLegendEntry {
    QString Text;
    uint32_t Color = 0;
};

// Relative norm (green), strain (yellow), risk zone (red).
std::array<THistogramLegendEntry, 3> HistogramLegend();

} // namespace pulvex
