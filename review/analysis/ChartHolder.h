#pragma once
// The analysis charts hold their view rather than being one: a class of ours
// derived from a Qt Charts class would tie the program file to the library when it
// loads, and the library is loaded only with the first chart
// (platform/gui/ChartsLibrary.h).
#include <QWidget>

class QChart;
class QChartView;

namespace pulvex {

// A widget that its chart view fills, sized like the view would be on its own;
// the chart is laid out when the view first shows. Size limits go on the view: it
// widens its minimum to what the chart's texts need, and the holder follows it.
class TChartHolder : public QWidget {
    Q_OBJECT
public:
    explicit TChartHolder(QWidget* parent = nullptr);

    QChartView* View() const { return m_view; }
    QChart* chart() const;

private:
    QChartView* m_view;
};

} // namespace pulvex
