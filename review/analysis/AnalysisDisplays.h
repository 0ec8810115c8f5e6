#pragma once
// The analysis displays of the results view, refreshed by its Recalculate: the
// intervalogram data and check, the scattergram, the spectrum with its pies, the
// histogram with its statistics table, and the hidden chart copies whose pictures
// the conclusion receives. The view places the widgets on its tabs.
#include "review/analysis/HistogramDisplay.h"
#include "review/analysis/IntervalogramDisplay.h"

#include <QImage>
#include <QPointF>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace pulvex {

class SignalPlot;
class TScattergramChart;
class TSpectrumChart;
class TSpectrumPieChart;
class THistogramChart;
class TStatisticsTableView;
class TIntervalogramTools;

class TAnalysisDisplays : public QObject {
    Q_OBJECT
public:
    explicit TAnalysisDisplays(QObject* parent = nullptr);
    ~TAnalysisDisplays() override;

    // Widgets for the view's tabs; the view takes ownership by placing them.
    QWidget* ScattergramChart() const; // Chart5, first tab
    QWidget* SpectrumPage() const;     // Chart4 with the pies Chart2 and Chart6
    QWidget* HistogramPage() const;    // Chart7 with the statistics table rvStat2
    // The view's intervalogram chart (Chart3) gets the marks tip and the cursor
    // line that follows the mouse; the view fills it.
    void AttachIntervalogramTips(SignalPlot* Chart3);
    // The tip the intervalogram's marks tip shows or is about to show, empty for none.
    QString IntervalogramTip() const;

    // Every display from the view's analysis: its intervalogram (FillIntervalogram,
    // which marked the IsYellow beats of List) and its indices. Nothing is written
    // to the list.
    void ShowAnalysis(const RRList& List, const TIntervalogramData& Intervalogram,
                      const TRRIndices& Ind);
    void Clear();

    // Intervalogram limits in ms: both scattergram axes and the histogram's
    // duration axis (the view sets its own Chart3).
    void ApplyIntervalogramLimits(double Low, double High);

    // The last intervalogram found a suspicious interval: the view warns before
    // leaving the first tab.
    bool InvalidRR() const { return m_intervalogram.InvalidRR; }
    const TIntervalogramData& Intervalogram() const { return m_intervalogram; }
    // The points of the spectrum line and the bars of the histogram as shown.
    const std::vector<QPointF>& SpectrumLine() const { return m_spectrumLine; }
    const std::vector<THistogramBar>& HistogramBars() const { return m_histogramBars; }

    // Told when the hidden interval copy has taken a new intervalogram, before the other
    // displays are filled.
    std::function<void()> RRCopyChanged;

    // Pictures of the hidden copies FrChart_RR1 and FrChart_Spectrum1.
    QImage RRPicture(const QSize& Size);
    QImage SpectrumPicture(const QSize& Size);

    // Direct access for the view and the tests.
    TScattergramChart* Chart5() const { return m_chart5; }
    TSpectrumChart* Chart4() const { return m_chart4; }
    TSpectrumPieChart* Chart2() const { return m_chart2; }
    TSpectrumPieChart* Chart6() const { return m_chart6; }
    THistogramChart* Chart7() const { return m_chart7; }
    TStatisticsTableView* rvStat2() const { return m_rvStat2; }
    SignalPlot* RRCopy() const { return m_rrCopy.get(); }
    TSpectrumChart* SpectrumCopy() const { return m_spectrumCopy.get(); }

signals:
    // Hint of a statistics-table label for the view's balloon.
    void StatisticsHintRequested(const QString& Text, const QPoint& TopLeft, int Width);
    void StatisticsHintHidden();

private:
    TIntervalogramData m_intervalogram;
    std::vector<QPointF> m_spectrumLine;
    std::vector<THistogramBar> m_histogramBars;
    void ShowIntervalogramData();
    void FillScattergram(const RRList& List);
    void FillSpectrum(const TRRIndices& Ind);
    void FillSpectrumPies(const TRRIndices& Ind);
    void FillStatisticsTable(const TRRIndices& Ind);
    void FillHistogram(const TRRIndices& Ind);

    QPointer<TIntervalogramTools> m_chart3Tools;
    QPointer<QWidget> m_spectrumPage, m_histogramPage;
    TScattergramChart* m_chart5 = nullptr;
    TSpectrumChart* m_chart4 = nullptr;
    TSpectrumPieChart* m_chart2 = nullptr;
    TSpectrumPieChart* m_chart6 = nullptr;
    THistogramChart* m_chart7 = nullptr;
    TStatisticsTableView* m_rvStat2 = nullptr;
    QPointer<QWidget> m_chart5Guard;
    std::unique_ptr<SignalPlot> m_rrCopy;
    std::unique_ptr<TSpectrumChart> m_spectrumCopy;
};

} // namespace pulvex
