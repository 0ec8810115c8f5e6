#include "review/analysis/IntervalogramCharts.h"

#include "platform/core/Colors.h"
#include "plots/SignalPlot.h"
#include "review/analysis/AnalysisColors.h"
#include "shell/lang/LangTables.h"

#include <QCursor>
#include <QToolTip>

namespace pulvex {

void ShowIntervalogram(SignalPlot& chart, const TIntervalogramData& data, bool colored)
{
    std::vector<float> pairs;
    pairs.reserve(data.Points.size() * 2);
    std::vector<QColor> colors;
    if (colored)
        colors.reserve(data.Points.size());
    for (const TIntervalogramPoint& p : data.Points) {
        pairs.push_back(float(p.X));
        pairs.push_back(float(p.Y));
        if (colored)
            colors.push_back(ColorFromBGR(p.Color));
    }
    chart.setSeries(std::move(pairs));
    if (colored)
        chart.setPointColors(std::move(colors));
    chart.setVisibleWindow(data.AxisMin, data.AxisMax - data.AxisMin);
}

SignalPlot* MakeIntervalogramCopy(QWidget* parent)
{
    auto* chart = new SignalPlot(parent);
    chart->setSeriesStyle(SignalPlot::SeriesStyle::Line);
    QColor black(Qt::black);
    black.setAlphaF(0.7f);
    chart->setSeriesColor(black);
    chart->setSeriesWidth(2);
    chart->setXAxisFormat(PlotCanvas::XAxisFormat::Number);
    chart->setAutoValueRange(true);
    chart->setTitle(GetLangText("svf.stat.chart1.tt", "Кардиоинтервалограмма"));
    chart->setLeftTitle(GetLangText("svf.stat.chart1.lt", "R-R, мс"));
    chart->setBottomTitle(GetLangText("svf.stat.chart1.bt", "Порядковый номер кардиоинтервала"));
    return chart;
}

TIntervalogramTools::TIntervalogramTools(SignalPlot* chart, const TIntervalogramData* data,
                                         QObject* parent)
    : QObject(parent), m_chart(chart), m_data(data)
{
    m_tipTimer.setSingleShot(true);
    m_tipTimer.setInterval(300);
    connect(&m_tipTimer, &QTimer::timeout, this, &TIntervalogramTools::ShowTip);
    connect(chart, &PlotCanvas::plotHovered, this, [this](double x, double) { Hovered(x); });
}

void TIntervalogramTools::Hovered(double x)
{
    if (!m_chart)
        return;
    m_chart->setCursors({PlotCursor{x, Qt::black, 1}});
    const int point = IntervalogramPointAt(*m_data, x);
    if (point == m_point)
        return;
    m_point = point;
    QToolTip::hideText();
    if (point >= 0)
        m_tipTimer.start();
    else
        m_tipTimer.stop();
}

QString TIntervalogramTools::PendingTip() const
{
    if (m_point < 0 || m_point >= int(m_data->Points.size()))
        return {};
    QString label = IntervalogramLabel(m_data->Points[size_t(m_point)]);
    label.replace(u'\r', u'\n');
    return label;
}

void TIntervalogramTools::ShowTip()
{
    const QString tip = PendingTip();
    if (m_chart && !tip.isEmpty())
        QToolTip::showText(QCursor::pos(), tip, m_chart, QRect(), 5000);
}

} // namespace pulvex
