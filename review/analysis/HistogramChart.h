#pragma once
// The histogram chart: bars of interval shares over colour bands of the duration
// axis, with a legend of the three colours.
#include "review/analysis/HistogramDisplay.h"

#include <QChartView>

class QValueAxis;
class QAbstractSeries;

namespace pulvex {

class THistogramChart : public QChartView {
    Q_OBJECT
public:
    explicit THistogramChart(QWidget* parent = nullptr);

    void SetBars(const std::vector<THistogramBar>& bars);
    void Clear(); // no bars; the bands stay
    // The duration axis follows the intervalogram limits.
    void ApplyLimits(double lowMs, double highMs);
    int BarCount() const { return int(m_bars.size()); }

private:
    void AddBand(const THistogramBand& band);
    void HideFromLegend(QAbstractSeries* s);

    QValueAxis* AxisX = nullptr;
    QValueAxis* AxisY = nullptr;
    std::vector<QAbstractSeries*> m_bars;
};

} // namespace pulvex
