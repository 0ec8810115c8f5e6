#include "sessions/RRSmoother.h"

#include <cmath>
#include <numbers>

namespace pulvex {

RRSmoother::RRSmoother()
{
    // Bilinear transform of the analogue one-pole low-pass, pre-warped to the cut-off.
    const double w = std::tan(std::numbers::pi * 1.0 / 512.0);
    m_b = w / (1 + w);
    m_a = (w - 1) / (w + 1);
}

float RRSmoother::Filter(float x)
{
    const double y = m_b * (double(x) + m_x1) - m_a * m_y1;
    m_x1 = x;
    m_y1 = y;
    return float(y);
}

} // namespace pulvex
