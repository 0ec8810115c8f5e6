#include "review/analysis/ChartHolder.h"

#include "platform/gui/ChartLayout.h"

#include <QChartView>
#include <QVBoxLayout>

namespace pulvex {

// The chart is given to the view: setChart() never deletes the default one.
TChartHolder::TChartHolder(QWidget* parent)
    : QWidget(parent), m_view(new QChartView(new QChart, this))
{
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
    fill->addWidget(m_view);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    LayOutChartWhenShown(m_view);
    m_view->setRenderHint(QPainter::Antialiasing);
}

QChart* TChartHolder::chart() const
{
    return m_view->chart();
}

} // namespace pulvex
