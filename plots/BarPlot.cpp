#include "plots/BarPlot.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pulvex {

BarPlot::BarPlot(QWidget* parent) : PlotCanvas(parent)
{
    setXAxisFormat(XAxisFormat::Number);
    setSlotCount(1);
}

void BarPlot::setSlotCount(int n)
{
    n = std::max(1, n);
    m_values.assign(size_t(n), NAN);
    m_next = 0;
    setVisibleWindow(0, n);
    update();
}

void BarPlot::setBarValue(int slot, double value)
{
    if (slot < 0 || slot >= slotCount())
        return;
    m_values[size_t(slot)] = value;
    update();
}

double BarPlot::barValue(int slot) const
{
    return slot >= 0 && slot < slotCount() ? m_values[size_t(slot)] : NAN;
}

void BarPlot::appendBar(double value)
{
    if (m_next >= slotCount()) {
        if (m_policy == FullPolicy::Clear) {
            std::fill(m_values.begin(), m_values.end(), NAN);
            m_next = 0;
        } else {
            std::rotate(m_values.begin(), m_values.begin() + 1, m_values.end());
            m_next = slotCount() - 1;
        }
    }
    m_values[size_t(m_next++)] = value;
    update();
}

void BarPlot::clearBars()
{
    std::fill(m_values.begin(), m_values.end(), NAN);
    m_next = 0;
    update();
}

void BarPlot::setBarBase(double value)
{
    m_base = value;
    update();
}

void BarPlot::setBarColor(const QColor& c)
{
    m_color = c;
    update();
}

void BarPlot::setBarColorRule(ColorRule rule)
{
    m_rule = std::move(rule);
    update();
}

void BarPlot::setBarWidthFraction(double f)
{
    m_widthFraction = std::clamp(f, 0.05, 1.0);
    update();
}

void BarPlot::paintContent(QPainter& p, const QRectF& plot)
{
    const AxisMap xm = xMap(), ym = valueMap();
    const double gap = (1 - m_widthFraction) / 2;
    // The base may lie outside the value axis (bars from 0 on an axis from 300):
    // the bar then starts at the plot's edge.
    const double yBase = std::clamp(ym.toPixel(m_base), plot.top() - 1, plot.bottom() + 1);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < slotCount(); ++i) {
        const double v = m_values[size_t(i)];
        if (!std::isfinite(v))
            continue;
        const double x1 = std::round(xm.toPixel(i + gap)), x2 = std::round(xm.toPixel(i + 1 - gap));
        const double y = std::clamp(ym.toPixel(v), plot.top() - 1, plot.bottom() + 1);
        const QRectF r(x1, std::min(y, yBase), std::max(1.0, x2 - x1), std::fabs(yBase - y));
        if (r.height() <= 0)
            continue;
        const QColor c = m_rule ? m_rule(i, v) : m_color;
        p.fillRect(r, c);
        if (r.width() >= 5) {
            p.setPen(QPen(c.darker(135), 0));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
}

} // namespace pulvex
