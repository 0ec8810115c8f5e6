#include "plots/SeriesReduction.h"

#include <algorithm>

namespace pulvex {

static size_t LowerBoundIn(const SeriesView& s, size_t lo, size_t hi, double t)
{
    // NaN times compare false and only steer the search, never past the bounds.
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (s.time(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

size_t LowerBoundTime(const SeriesView& s, double t)
{
    if (s.empty())
        return 0;
    return LowerBoundIn(s, 0, s.count, t);
}

void ReduceToColumns(const SeriesView& s, const MinMaxPyramid* pyramid, double start,
                     double width, int columns, std::vector<ColumnSpan>& out)
{
    out.clear();
    if (columns <= 0)
        return;
    out.resize(size_t(columns));
    if (s.empty() || !(width > 0))
        return;
    const bool usePyramid = pyramid && pyramid->count() == s.count;
    const double step = width / columns;
    size_t prev = LowerBoundIn(s, 0, s.count, start);
    for (int c = 0; c < columns; ++c) {
        const double end = start + (c + 1) * step;
        // The next boundary is never before the previous one: search only ahead.
        const size_t next = LowerBoundIn(s, prev, s.count, end);
        ColumnSpan& col = out[size_t(c)];
        col.first = prev;
        col.last = next;
        if (usePyramid) {
            col.range = pyramid->query(prev, next);
        } else {
            for (size_t i = prev; i < next; ++i)
                col.range.add(s.value(i));
        }
        prev = next;
    }
}

void VisibleRecordRange(const SeriesView& s, double start, double width, size_t& first,
                        size_t& last)
{
    first = last = 0;
    if (s.empty())
        return;
    const size_t a = LowerBoundTime(s, start);
    const size_t b = LowerBoundIn(s, a, s.count, start + width);
    first = a > 0 ? a - 1 : 0;
    // b is the first record past the window's right edge; keep it for the line.
    last = std::min(s.count, b + 1);
}

} // namespace pulvex
