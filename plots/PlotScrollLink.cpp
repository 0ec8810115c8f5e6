#include "plots/PlotScrollLink.h"

#include "plots/SignalPlot.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace pulvex {

PlotScrollLink::PlotScrollLink(SignalPlot* plot, QScrollBar* bar, QObject* parent)
    : QObject(parent), m_plot(plot), m_bar(bar)
{
    connect(plot, &SignalPlot::visibleWindowChanged, this, &PlotScrollLink::sync);
    connect(plot, &SignalPlot::dataChanged, this, &PlotScrollLink::sync);
    connect(bar, &QScrollBar::valueChanged, this, &PlotScrollLink::barMoved);
    sync();
}

static int ToUnits(double seconds)
{
    return int(std::clamp(std::llround(seconds * 1000.0), 0LL, (long long)INT_MAX));
}

void PlotScrollLink::sync()
{
    if (!m_plot || !m_bar || m_syncing)
        return;
    m_syncing = true;
    const double span = m_plot->dataEndTime() - m_plot->dataStartTime();
    const double w = m_plot->visibleWidth();
    m_bar->setEnabled(m_plot->hasData() && span > w);
    m_bar->setRange(0, ToUnits(std::max(0.0, span - w)));
    m_bar->setPageStep(std::max(1, ToUnits(w)));
    m_bar->setSingleStep(std::max(1, ToUnits(w / 10)));
    m_bar->setValue(ToUnits(m_plot->visibleStart() - m_plot->dataStartTime()));
    m_syncing = false;
}

void PlotScrollLink::barMoved(int value)
{
    if (!m_plot || m_syncing)
        return;
    m_syncing = true;
    m_plot->setVisibleWindow(m_plot->dataStartTime() + value / 1000.0, m_plot->visibleWidth());
    m_syncing = false;
}

} // namespace pulvex
