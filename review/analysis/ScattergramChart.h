#pragma once
// The scattergram chart of the first tab: points of 2 × 2 pixels, axes in seconds
// following the intervalogram limits. The chart keeps its axes and title; the points
// are painted by us into a picture of the plot area, made again only when the points,
// the limits or the plot area change: a day of beats costs a blit per repaint.
#include <QChartView>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <vector>

class QValueAxis;

namespace pulvex {

class TScattergramChart : public QChartView {
    Q_OBJECT
public:
    explicit TScattergramChart(QWidget* parent = nullptr);

    void SetPoints(std::vector<QPointF> points);
    void Clear();
    // Both axes from low / 1000 to high / 1000 s (limits in ms).
    void ApplyLimits(double lowMs, double highMs);
    int PointCount() const;
    const std::vector<QPointF>& Points() const { return m_points; }
    static QColor PointColor() { return QColor(0, 0, 160); }

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void PointsChanged();

    QValueAxis* AxisX = nullptr;
    QValueAxis* AxisY = nullptr;
    std::vector<QPointF> m_points;
    // The points as painted; made again when its key no longer matches.
    QImage m_picture;
    bool m_pictureValid = false;
    QRectF m_pictureArea;
    double m_pictureRange[4] = {};
    qreal m_pictureRatio = 0;
};

} // namespace pulvex
