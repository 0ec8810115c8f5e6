#include "review/analysis/FrequencyCharts.h"

#include "platform/core/Colors.h"
#include "platform/gui/ChartLayout.h"
#include "review/analysis/ChartLook.h"

#include <QAreaSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

namespace pulvex {

TSpectrumChart::TSpectrumChart(Style style, const QString& title, const QString& leftTitle,
                               const QString& bottomTitle, QWidget* parent)
    : QChartView(new QChart, parent), m_style(style)
{
    QChart* chart = this->chart(); // given to the base: setChart() never deletes the default one
    LayOutChartWhenShown(this);
    setRenderHint(QPainter::Antialiasing);
    StyleAnalysisChart(chart, title);
    chart->legend()->hide();
    AxisX =
        AddValueAxis(chart, Qt::AlignBottom, bottomTitle, 0, 0.41, 0.05, QStringLiteral("%.2f"));
    AxisY = AddValueAxis(chart, Qt::AlignLeft, leftTitle, 0, 10000, 2000, QStringLiteral("%.0f"));
    setMinimumSize(200, 160);
}

void TSpectrumChart::Clear()
{
    chart()->removeAllSeries();
}

void TSpectrumChart::SetData(const TSpectrumData& data)
{
    QChart* c = chart();
    // A correction changes the runs' points and seldom their number: the series then stay and
    // take the new points, rather than the chart building all its items anew.
    const QList<QAbstractSeries*> kept = c->series();
    const bool inPlace = kept.size() == qsizetype(data.Runs.size());
    if (!inPlace)
        c->removeAllSeries();
    for (size_t i = 0; i < data.Runs.size(); ++i) {
        const TSpectrumRun& run = data.Runs[i];
        const QColor color = ColorFromBGR(run.Color);
        QAbstractSeries* shown = inPlace ? kept[qsizetype(i)] : nullptr;
        QLineSeries* line = nullptr;
        if (shown)
            line = m_style == Style::Area ? static_cast<QAreaSeries*>(shown)->upperSeries()
                                          : static_cast<QLineSeries*>(shown);
        else
            shown = line = new QLineSeries;
        line->replace(QList<QPointF>(run.Points.begin(), run.Points.end()));
        if (m_style == Style::Area) {
            if (!inPlace) {
                auto* area = new QAreaSeries(line);
                line->setParent(area);
                area->setPen(Qt::NoPen);
                shown = area;
            }
            static_cast<QAreaSeries*>(shown)->setBrush(color);
        } else {
            QPen pen(color);
            pen.setWidthF(2);
            line->setPen(pen);
        }
        if (!inPlace) {
            c->addSeries(shown);
            shown->attachAxis(AxisX);
            shown->attachAxis(AxisY);
        }
    }
    SetRoundTicks(AxisY, data.AxisMax);
}

double TSpectrumChart::AxisMax() const
{
    return AxisY->max();
}

int TSpectrumChart::RunCount() const
{
    return int(chart()->series().size());
}

TSpectrumPieChart::TSpectrumPieChart(const QString& title, QWidget* parent)
    : QChartView(new QChart, parent)
{
    QChart* chart = this->chart(); // given to the base: setChart() never deletes the default one
    LayOutChartWhenShown(this);
    setRenderHint(QPainter::Antialiasing);
    StyleAnalysisChart(chart, title);
    Series = new QPieSeries;
    Series->setPieSize(0.85);
    chart->addSeries(Series);
    chart->legend()->setAlignment(Qt::AlignRight);
    QFont lf = chart->legend()->font();
    lf.setPointSizeF(8);
    chart->legend()->setFont(lf);
    setMinimumSize(160, 100);
}

void TSpectrumPieChart::SetSlices(const std::vector<TPieSlice>& slices)
{
    Series->clear();
    for (const TPieSlice& s : slices) {
        auto* slice = new QPieSlice(s.Label, s.Value);
        slice->setColor(ColorFromBGR(s.Color));
        slice->setBorderColor(Qt::white);
        Series->append(slice);
    }
}

void TSpectrumPieChart::Clear()
{
    Series->clear();
}

int TSpectrumPieChart::SliceCount() const
{
    return int(Series->count());
}

} // namespace pulvex
