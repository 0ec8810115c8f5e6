#include "review/analysis/HistogramChart.h"

#include "platform/core/Colors.h"
#include "platform/gui/ChartLayout.h"
#include "review/analysis/ChartLook.h"
#include "shell/lang/LangTables.h"

#include <QAreaSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

namespace pulvex {

THistogramChart::THistogramChart(QWidget* parent) : QChartView(new QChart, parent)
{
    QChart* chart = this->chart(); // given to the base: setChart() never deletes the default one
    LayOutChartWhenShown(this);
    setRenderHint(QPainter::Antialiasing);
    StyleAnalysisChart(chart,
                       GetLangText("svf.hist.chart1.tt",
                                   "Гистограмма распределения длительностей кардиоинтервалов"));
    AxisX = AddValueAxis(chart, Qt::AlignBottom, GetLangText("svf.hist.chart1.bt", "Время, мс"),
                         350, 1750, 100, QStringLiteral("%.0f"));
    AxisX->setMinorTickCount(1); // grid every 50 ms, the width of a bar
    AxisY = AddValueAxis(chart, Qt::AlignLeft, GetLangText("svf.hist.chart1.lt", ""), 0, 1, 0.2,
                         QStringLiteral("%.1f"));

    for (const THistogramBand& band : HistogramColorBands())
        AddBand(band);

    // Legend: three empty series named and coloured like the bands.
    QLegend* legend = chart->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignBottom);
    QFont lf = legend->font();
    lf.setPointSizeF(8);
    legend->setFont(lf);
    for (const THistogramLegendEntry& e : HistogramLegend()) {
        auto* s = new QAreaSeries(new QLineSeries);
        s->upperSeries()->setParent(s);
        s->setName(e.Text);
        s->setBrush(ColorFromBGR(e.Color));
        s->setPen(QPen(Qt::black, 0.5));
        chart->addSeries(s);
        s->attachAxis(AxisX);
        s->attachAxis(AxisY);
    }
    setMinimumSize(240, 180);
}

void THistogramChart::HideFromLegend(QAbstractSeries* s)
{
    for (QLegendMarker* m : chart()->legend()->markers(s))
        m->setVisible(false);
}

void THistogramChart::AddBand(const THistogramBand& band)
{
    if (!band.BehindGrid) // an opaque ground hides the grid under the translucent colour
        AddBand({band.From, band.To, 0xFFFFFF, 0, true});
    auto* upper = new QLineSeries;
    upper->append(band.From, 1);
    upper->append(band.To, 1);
    auto* area = new QAreaSeries(upper);
    upper->setParent(area);
    QColor c = ColorFromBGR(band.Color);
    c.setAlphaF(float(1.0 - band.Transparency));
    area->setBrush(c);
    area->setPen(Qt::NoPen);
    chart()->addSeries(area);
    area->attachAxis(AxisX);
    area->attachAxis(AxisY);
    HideFromLegend(area);
}

void THistogramChart::Clear()
{
    for (QAbstractSeries* s : m_bars) {
        chart()->removeSeries(s);
        delete s;
    }
    m_bars.clear();
}

void THistogramChart::SetBars(const std::vector<THistogramBar>& bars)
{
    Clear();
    const QColor fill(70, 110, 190);
    for (const THistogramBar& b : bars) {
        if (b.Height <= 0)
            continue;
        auto* upper = new QLineSeries;
        upper->append(b.From, b.Height);
        upper->append(b.To, b.Height);
        auto* area = new QAreaSeries(upper);
        upper->setParent(area);
        area->setBrush(fill);
        area->setPen(QPen(QColor(20, 40, 90), 1));
        chart()->addSeries(area);
        area->attachAxis(AxisX);
        area->attachAxis(AxisY);
        HideFromLegend(area);
        m_bars.push_back(area);
    }
}

void THistogramChart::ApplyLimits(double lowMs, double highMs)
{
    AxisX->setRange(lowMs, highMs);
}

} // namespace pulvex
