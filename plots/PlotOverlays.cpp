#include "plots/PlotOverlays.h"

#include <algorithm>

namespace pulvex {

bool MarkersSorted(const std::vector<PlotMarker>& markers)
{
    for (size_t i = 1; i < markers.size(); ++i)
        if (!(markers[i - 1].time <= markers[i].time))
            return false;
    return true;
}

int NearestMarker(const std::vector<PlotMarker>& markers, bool sorted, const AxisMap& x,
                  double xPx, double tolerancePx)
{
    size_t lo = 0, hi = markers.size();
    if (sorted && !markers.empty()) {
        // Only markers within the tolerance in time can qualify.
        const double t1 = x.fromPixel(xPx - tolerancePx), t2 = x.fromPixel(xPx + tolerancePx);
        const double tMin = std::min(t1, t2), tMax = std::max(t1, t2);
        auto byTime = [](const PlotMarker& m, double t) { return m.time < t; };
        lo = size_t(std::lower_bound(markers.begin(), markers.end(), tMin, byTime) - markers.begin());
        hi = size_t(std::lower_bound(markers.begin(), markers.end(), tMax, byTime) - markers.begin());
        lo = lo > 0 ? lo - 1 : 0;
        hi = std::min(markers.size(), hi + 1);
    }
    int best = -1;
    double bestDist = tolerancePx;
    for (size_t i = lo; i < hi; ++i) {
        const double d = std::fabs(x.toPixel(markers[i].time) - xPx);
        if (d < bestDist || (d == bestDist && best < 0)) {
            best = int(i);
            bestDist = d;
        }
    }
    return best;
}

int MarkerIntervalAt(const std::vector<PlotMarker>& markers, bool sorted, const AxisMap& x,
                     double xPx)
{
    if (markers.size() < 2)
        return -1;
    if (sorted && x.hi > x.lo && x.pxHi > x.pxLo) {
        const double t = x.fromPixel(xPx);
        auto it = std::upper_bound(markers.begin(), markers.end(), t,
                                   [](double v, const PlotMarker& m) { return v < m.time; });
        size_t i = size_t(it - markers.begin());
        // Pixel rounding may put x on either neighbour of the bisection's answer.
        for (size_t k = i > 1 ? i - 2 : 0; k + 1 < markers.size() && k <= i; ++k)
            if (x.toPixel(markers[k].time) <= xPx && xPx <= x.toPixel(markers[k + 1].time))
                return int(k);
        return -1;
    }
    for (size_t k = 0; k + 1 < markers.size(); ++k)
        if (x.toPixel(markers[k].time) <= xPx && xPx <= x.toPixel(markers[k + 1].time))
            return int(k);
    return -1;
}

} // namespace pulvex
