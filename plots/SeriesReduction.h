#pragma once
// Reduces the visible part of a (time, value) series to one min/max per pixel
// column. Pure functions: the widgets draw what these return.
#include "plots/MinMaxPyramid.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace pulvex {

// A read-only run of records, two floats each: time in seconds (non-decreasing), value.
// The records may sit at any byte offset (a signal file's header has any length), so
// they are loaded byte-wise; on the machines we build for that is a plain load.
struct SeriesView {
    const void* pairs = nullptr;
    size_t count = 0;

    double time(size_t i) const { return FloatAt(2 * i); }
    float value(size_t i) const { return FloatAt(2 * i + 1); }
    bool empty() const { return count == 0 || !pairs; }

private:
    float FloatAt(size_t k) const
    {
        float f;
        std::memcpy(&f, static_cast<const unsigned char*>(pairs) + 4 * k, sizeof f);
        return f;
    }
};

// First record whose time is at or after t (count when none is).
size_t LowerBoundTime(const SeriesView& s, double t);

struct ColumnSpan {
    size_t first = 0; // records [first, last) fall into the column
    size_t last = 0;
    MinMax range;     // of their values; empty when the column has no record
};

// Column c covers times [start + c*width/columns, start + (c+1)*width/columns).
// With a pyramid built on the same records the cost does not depend on how many
// records a column holds; without one the records are scanned.
void ReduceToColumns(const SeriesView& s, const MinMaxPyramid* pyramid, double start,
                     double width, int columns, std::vector<ColumnSpan>& out);

// Records [first, last) that a window [start, start + width] needs for a line that
// runs on past both edges: one record before and one after the window are included.
void VisibleRecordRange(const SeriesView& s, double start, double width, size_t& first,
                        size_t& last);

} // namespace pulvex
