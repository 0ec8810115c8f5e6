#include "plots/LiveSeriesBuffer.h"

#include <algorithm>

namespace pulvex {

LiveSeriesBuffer::LiveSeriesBuffer(size_t initialCapacity)
{
    m_data.reserve(2 * initialCapacity);
}

void LiveSeriesBuffer::append(double time, float value)
{
    if (m_data.size() + 2 > m_data.capacity() && m_head > 0 && m_head >= size()) {
        // At least half the array is dropped points: reuse their space rather than
        // grow. Moving only when half is free keeps appends amortised O(1).
        m_data.erase(m_data.begin(), m_data.begin() + std::ptrdiff_t(2 * m_head));
        m_head = 0;
    }
    m_data.push_back(float(time));
    m_data.push_back(value);
}

void LiveSeriesBuffer::clear()
{
    m_data.clear();
    m_head = 0;
}

void LiveSeriesBuffer::dropBefore(double t)
{
    const SeriesView v = view();
    const size_t firstInside = LowerBoundTime(v, t);
    if (firstInside > 1)
        m_head += firstInside - 1;
    if (m_head * 2 == m_data.size())
        clear();
}

} // namespace pulvex
