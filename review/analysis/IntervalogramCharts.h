#pragma once
// The intervalogram on a SignalPlot: the area chart of the first tab and the black
// line of the hidden copy whose picture the conclusion receives.
#include "review/analysis/IntervalogramDisplay.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace pulvex {

class SignalPlot;

// Puts the points on chart as a series over the ordinal axis 1 … beats; the value
// axis is left to the intervalogram limits. Colours of the points apply to the
// area style's segments.
void ShowIntervalogram(SignalPlot& chart, const TIntervalogramData& data, bool colored);

// The hidden copy FrChart_RR1: black line, width 2, 30 % transparent, fitted to its data.
SignalPlot* MakeIntervalogramCopy(QWidget* parent = nullptr);

// The marks tip (a point's label 300 ms after the mouse stops on it, for 5 s) and
// the cursor line that follows the mouse over an intervalogram chart.
class TIntervalogramTools : public QObject {
    Q_OBJECT
public:
    TIntervalogramTools(SignalPlot* chart, const TIntervalogramData* data, QObject* parent);
    // The label a tip would show now, empty for none.
    QString PendingTip() const;

private:
    void Hovered(double x);
    void ShowTip();

    QPointer<SignalPlot> m_chart;
    const TIntervalogramData* m_data;
    QTimer m_tipTimer;
    int m_point = -1;
};

} // namespace pulvex
