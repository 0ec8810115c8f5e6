#include "review/analysis/AnalysisDisplays.h"

#include "plots/SignalPlot.h"
#include "review/analysis/ChartLook.h"
#include "review/analysis/HistogramChart.h"
#include "review/analysis/IntervalogramCharts.h"
#include "review/analysis/ScattergramChart.h"
#include "review/analysis/ScattergramDisplay.h"
#include "review/analysis/FrequencyCharts.h"
#include "review/analysis/StatisticsTableView.h"
#include "shell/lang/LangTables.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pulvex {

TAnalysisDisplays::TAnalysisDisplays(QObject* parent) : QObject(parent)
{
    m_chart5 = new TScattergramChart;
    m_chart5Guard = m_chart5;

    auto* spectrum = new QWidget;
    m_spectrumPage = spectrum;
    m_chart4 =
        new TSpectrumChart(TSpectrumChart::Style::Area, GetLangText("svf.spec.chart1.tt", "Спектр"),
                           GetLangText("svf.spec.chart1.lt", "Мощность, мс2"),
                           GetLangText("svf.spec.chart1.bt", "Частота, Гц"));
    auto* sPanel3 = new QWidget;
    // Each pie gets half of the panel's height.
    auto* pies = new QVBoxLayout(sPanel3);
    pies->setContentsMargins(0, 0, 0, 0);
    pies->setSpacing(0);
    m_chart2 = new TSpectrumPieChart(GetLangText("svf.spec.chart2.tt", "Спектральная мощность"));
    m_chart6 = new TSpectrumPieChart(GetLangText("svf.spec.chart3.tt", "LF/HF"));
    pies->addWidget(m_chart2, 1);
    pies->addWidget(m_chart6, 1);
    sPanel3->setFixedWidth(300);
    auto* spectrumLayout = new QHBoxLayout(spectrum);
    spectrumLayout->setContentsMargins(0, 0, 0, 0);
    spectrumLayout->setSpacing(0);
    spectrumLayout->addWidget(m_chart4, 1);
    spectrumLayout->addWidget(sPanel3);

    auto* histogram = new QWidget;
    m_histogramPage = histogram;
    m_chart7 = new THistogramChart;
    m_rvStat2 = new TStatisticsTableView;
    m_rvStat2->setFixedWidth(200);
    auto* histogramLayout = new QHBoxLayout(histogram);
    histogramLayout->setContentsMargins(0, 0, 0, 0);
    histogramLayout->setSpacing(4);
    histogramLayout->addWidget(m_chart7, 1);
    histogramLayout->addWidget(m_rvStat2);
    connect(m_rvStat2, &TStatisticsTableView::HintRequested, this,
            &TAnalysisDisplays::StatisticsHintRequested);
    connect(m_rvStat2, &TStatisticsTableView::HintHidden, this,
            &TAnalysisDisplays::StatisticsHintHidden);

    m_rrCopy.reset(MakeIntervalogramCopy());
    m_spectrumCopy = std::make_unique<TSpectrumChart>(
        TSpectrumChart::Style::Line, GetLangText("svf.stat.chart2.tt", "Спектр"),
        GetLangText("svf.stat.chart2.lt", "Мощность, мс2"),
        GetLangText("svf.stat.chart2.bt", "Частота, Гц"));
    Clear();
}

TAnalysisDisplays::~TAnalysisDisplays()
{
    // Widgets the view never placed are still ours.
    for (QPointer<QWidget> w : {m_chart5Guard, m_spectrumPage, m_histogramPage})
        if (w && !w->parent())
            delete w.data();
}

QWidget* TAnalysisDisplays::ScattergramChart() const
{
    return m_chart5;
}

QWidget* TAnalysisDisplays::SpectrumPage() const
{
    return m_spectrumPage;
}

QWidget* TAnalysisDisplays::HistogramPage() const
{
    return m_histogramPage;
}

void TAnalysisDisplays::AttachIntervalogramTips(SignalPlot* Chart3)
{
    delete m_chart3Tools.data();
    if (Chart3)
        m_chart3Tools = new TIntervalogramTools(Chart3, &m_intervalogram, this);
}

QString TAnalysisDisplays::IntervalogramTip() const
{
    return m_chart3Tools ? m_chart3Tools->PendingTip() : QString();
}

void TAnalysisDisplays::ShowIntervalogramData()
{
    ShowIntervalogram(*m_rrCopy, m_intervalogram, false);
    if (RRCopyChanged)
        RRCopyChanged();
}

void TAnalysisDisplays::FillScattergram(const RRList& List)
{
    m_chart5->SetPoints(MakeScattergram(List));
}

void TAnalysisDisplays::FillSpectrum(const TRRIndices& Ind)
{
    const TSpectrumData data = MakeSpectrum(Ind);
    m_spectrumLine = data.Points;
    m_chart4->SetData(data);
    m_spectrumCopy->SetData(data);
}

void TAnalysisDisplays::FillSpectrumPies(const TRRIndices& Ind)
{
    const TSpectrumPies pies = MakeSpectrumPies(Ind);
    m_chart2->SetSlices(pies.Power);
    m_chart6->SetSlices(pies.LFHF);
}

void TAnalysisDisplays::FillStatisticsTable(const TRRIndices& Ind)
{
    m_rvStat2->SetRows(MakeStatisticsTable(Ind));
}

void TAnalysisDisplays::FillHistogram(const TRRIndices& Ind)
{
    m_histogramBars = MakeHistogram(Ind);
    m_chart7->SetBars(m_histogramBars);
}

void TAnalysisDisplays::ShowAnalysis(const RRList& List, const TIntervalogramData& Intervalogram,
                                     const TRRIndices& Ind)
{
    m_intervalogram = Intervalogram;
    ShowIntervalogramData();
    FillScattergram(List);
    FillSpectrum(Ind);
    FillSpectrumPies(Ind);
    FillStatisticsTable(Ind);
    FillHistogram(Ind);
}

void TAnalysisDisplays::Clear()
{
    m_intervalogram = TIntervalogramData{};
    ShowIntervalogramData();
    m_spectrumLine.clear();
    m_histogramBars.clear();
    m_chart5->Clear();
    m_chart4->Clear();
    m_spectrumCopy->Clear();
    m_chart2->Clear();
    m_chart6->Clear();
    m_chart7->Clear();
    m_rvStat2->Clear();
}

void TAnalysisDisplays::ApplyIntervalogramLimits(double Low, double High)
{
    m_chart5->ApplyLimits(Low, High);
    m_chart7->ApplyLimits(Low, High);
}

QImage TAnalysisDisplays::RRPicture(const QSize& Size)
{
    return RenderWidgetPicture(m_rrCopy.get(), Size);
}

QImage TAnalysisDisplays::SpectrumPicture(const QSize& Size)
{
    return RenderWidgetPicture(m_spectrumCopy.get(), Size);
}

} // namespace pulvex
