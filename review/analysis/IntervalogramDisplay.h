#pragma once
// The RR intervalogram: one point per interval, coloured by the check of
// neighbouring intervals, and the suspicious-interval marks of the beats.
#include "acquisition/analysis/RRData.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace pulvex {

struct TIntervalogramPoint {
    int X = 0;          // ordinal of the interval, 1 … beats - 1
    double Y = 0;       // interval, ms
    uint32_t Color = 0; // system colour ($00BBGGRR)
};

struct TIntervalogramData {
    std::vector<TIntervalogramPoint> Points;
    // Bottom-axis range: 1 … beats, or 0 … 1 without points.
    double AxisMin = 0;
    double AxisMax = 1;
    // Beats whose interval differs from the last usable one by more than 20 %.
    std::vector<int> YellowBeats;
    bool InvalidRR = false;
    // Intervals rounded to whole ms, in order, for the heart song.
    std::vector<int> RoundedIntervals;
};

// True when the interval differs from the previous usable one by more than 20 %
// of the previous one (exactly 20 % is not suspicious); false while either is not positive.
bool IsSuspiciousInterval(double previous, double interval);

// The intervalogram of List. Each point carries the colour decided for the interval
// before it (a chart draws each segment in its end point's colour, so the colour
// starts at the interval it belongs to); an excluded interval takes no part in the
// comparison.
TIntervalogramData MakeIntervalogram(const RRList& List);

// MakeIntervalogram, and sets every beat's IsYellow from it.
TIntervalogramData FillIntervalogram(RRList& List);

// The point's label for the marks tip: "№ k", a carriage return (the chart's
// two-line separator), "RR=n мс" with the interval rounded. Made on demand: a day's
// recording has a hundred thousand points and only one tip at a time.
QString IntervalogramLabel(const TIntervalogramPoint& Point);

// Index of the point whose X is nearest to x (within half an ordinal), -1 when none:
// the point a marks tip shows under the mouse.
int IntervalogramPointAt(const TIntervalogramData& Data, double x);

} // namespace pulvex
