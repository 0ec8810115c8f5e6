#pragma once
// The scattergram chart of the first tab: points of 2 × 2 pixels, axes in seconds
// following the intervalogram limits.
#include <QChartView>
#include <QPointF>
#include <vector>

class QScatterSeries;
class QValueAxis;

namespace pulvex {

class TScattergramChart : public QChartView {
    Q_OBJECT
public:
    explicit TScattergramChart(QWidget* parent = nullptr);

    void SetPoints(const std::vector<QPointF>& points);
    void Clear();
    // Both axes from low / 1000 to high / 1000 s (limits in ms).
    void ApplyLimits(double lowMs, double highMs);
    int PointCount() const;

private:
    QScatterSeries* Series3 = nullptr;
    QValueAxis* AxisX = nullptr;
    QValueAxis* AxisY = nullptr;
};

} // namespace pulvex
