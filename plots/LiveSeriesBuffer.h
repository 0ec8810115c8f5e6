#pragma once
// The growing series of a live session chart: points are appended in time order
// and dropped once the chart's window has moved past them, so the buffer holds
// one window of points and never reallocates in steady state.
#include "plots/SeriesReduction.h"

#include <cstddef>
#include <vector>

namespace pulvex {

class LiveSeriesBuffer {
public:
    explicit LiveSeriesBuffer(size_t initialCapacity = 16384);

    void append(double time, float value);
    void clear();

    // Drops every point older than t except the newest of them, so that a line can
    // still be drawn in from the window's left edge.
    void dropBefore(double t);

    SeriesView view() const { return {m_data.data() + 2 * m_head, size()}; }
    size_t size() const { return (m_data.size() / 2) - m_head; }
    bool empty() const { return size() == 0; }
    double lastTime() const { return m_data[m_data.size() - 2]; }

private:
    std::vector<float> m_data; // pairs; the live ones start at m_head
    size_t m_head = 0;
};

} // namespace pulvex
