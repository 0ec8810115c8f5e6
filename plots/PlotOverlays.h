#pragma once
// What the charts draw over or under their data, in data coordinates.
#include <QColor>
#include <QString>

#include <cmath>
#include <limits>
#include <vector>

namespace pulvex {

enum class MarkerShape {
    VerticalLine, // a line over the plot's full height (R-peak markers of the results view)
    Dot,          // a filled circle at (time, value) (beat marks of the session charts)
};

struct PlotMarker {
    double time = 0;                                        // x, seconds on a time axis
    double value = std::numeric_limits<double>::quiet_NaN(); // y of a Dot
    QColor color = Qt::black;
    MarkerShape shape = MarkerShape::VerticalLine;
    int size = 7;             // Dot diameter in pixels
    QString label;            // drawn right of the marker at the plot's top
    QColor labelBackground;   // invalid: no background box
};

// A vertical line at x (cursor, current position).
struct PlotCursor {
    double x = 0;
    QColor color = Qt::red;
    qreal width = 1;
};

// A filled stripe: across the plot between two values (Qt::Horizontal), or over the
// plot's height between two x positions (Qt::Vertical). Drawn under the data.
struct PlotBand {
    Qt::Orientation orientation = Qt::Horizontal;
    double from = 0;
    double to = 0;
    QColor color = QColor(255, 255, 0);
};

// A horizontal line at a value; a draggable one follows the mouse (threshold lines).
struct PlotHLine {
    double value = 0;
    QColor color = Qt::blue;
    qreal width = 1;
    bool draggable = false;
    bool visible = true;
};

// Maps an axis range onto a pixel span. lo maps to pxLo and hi to pxHi; a value
// axis whose bottom value is larger than its top value is thereby inverted.
struct AxisMap {
    double lo = 0, hi = 1;
    double pxLo = 0, pxHi = 1;

    double toPixel(double v) const { return pxLo + (v - lo) * (pxHi - pxLo) / (hi - lo); }
    double fromPixel(double p) const { return lo + (p - pxLo) * (hi - lo) / (pxHi - pxLo); }
};

// Index of the marker whose pixel column is nearest to x and at most tolerancePx
// away, -1 when none is; the first of equally near ones. Times in ascending order
// are searched by bisection, otherwise every marker is looked at.
int NearestMarker(const std::vector<PlotMarker>& markers, bool sorted, const AxisMap& x,
                  double xPx, double tolerancePx);

// The interval under x: index i with pixel(i) <= x <= pixel(i + 1), -1 when none.
int MarkerIntervalAt(const std::vector<PlotMarker>& markers, bool sorted, const AxisMap& x,
                     double xPx);

bool MarkersSorted(const std::vector<PlotMarker>& markers);

} // namespace pulvex
