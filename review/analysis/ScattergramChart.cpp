#include "review/analysis/ScattergramChart.h"

#include "review/analysis/ChartLook.h"
#include "shell/lang/LangTables.h"

#include <QScatterSeries>
#include <QValueAxis>

namespace pulvex {

TScattergramChart::TScattergramChart(QWidget* parent) : QChartView(new QChart, parent)
{
    QChart* chart = this->chart(); // given to the base: setChart() never deletes the default one
    setRenderHint(QPainter::Antialiasing);
    StyleAnalysisChart(chart, GetLangText("svf.rr.chart3.tt", "Скаттерограмма"));
    chart->legend()->hide();

    Series3 = new QScatterSeries;
    Series3->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    Series3->setMarkerSize(2);
    Series3->setPen(Qt::NoPen);
    Series3->setColor(QColor(0, 0, 160));
    chart->addSeries(Series3);
    AxisX = AddValueAxis(chart, Qt::AlignBottom, QString(), 0.3, 1.7, 0.2, QStringLiteral("%.1f"));
    AxisY = AddValueAxis(chart, Qt::AlignLeft, QString(), 0.3, 1.7, 0.2, QStringLiteral("%.1f"));
    Series3->attachAxis(AxisX);
    Series3->attachAxis(AxisY);
    setMinimumSize(160, 160);
}

void TScattergramChart::SetPoints(const std::vector<QPointF>& points)
{
    Series3->replace(QList<QPointF>(points.begin(), points.end()));
}

void TScattergramChart::Clear()
{
    Series3->clear();
}

void TScattergramChart::ApplyLimits(double lowMs, double highMs)
{
    AxisX->setRange(lowMs / 1000.0, highMs / 1000.0);
    AxisY->setRange(lowMs / 1000.0, highMs / 1000.0);
}

int TScattergramChart::PointCount() const
{
    return int(Series3->count());
}

} // namespace pulvex
