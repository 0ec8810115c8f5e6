#include "review/analysis/ScattergramChart.h"

#include "platform/gui/AxisTicks.h"
#include "platform/gui/ChartLayout.h"
#include "review/analysis/ChartLook.h"
#include "shell/lang/LangTables.h"

#include <QPainter>
#include <QValueAxis>

#include <cmath>

namespace pulvex {

TScattergramChart::TScattergramChart(QWidget* parent) : QChartView(new QChart, parent)
{
    QChart* chart = this->chart(); // given to the base: setChart() never deletes the default one
    LayOutChartWhenShown(this);
    setRenderHint(QPainter::Antialiasing);
    StyleAnalysisChart(chart, GetLangText("svf.rr.chart3.tt", "Скаттерограмма"));
    chart->legend()->hide();
    AxisX = AddValueAxis(chart, Qt::AlignBottom, QString(), 0.3, 1.7, 0.2, QStringLiteral("%.1f"));
    AxisY = AddValueAxis(chart, Qt::AlignLeft, QString(), 0.3, 1.7, 0.2, QStringLiteral("%.1f"));
    // Any change of the axes or the plot area makes the picture again on the next paint.
    for (QValueAxis* axis : {AxisX, AxisY}) {
        connect(axis, &QValueAxis::rangeChanged, this, [this] { PointsChanged(); });
        // the chart shares its row with the intervalogram and is often narrow
        KeepAxisLabelsReadable(chart, axis, 0.2);
    }
    connect(chart, &QChart::plotAreaChanged, this, [this] { PointsChanged(); });
    setMinimumSize(160, 160);
}

void TScattergramChart::PointsChanged()
{
    m_pictureValid = false;
    viewport()->update();
}

void TScattergramChart::SetPoints(std::vector<QPointF> points)
{
    m_points = std::move(points);
    PointsChanged();
}

void TScattergramChart::Clear()
{
    m_points.clear();
    m_points.shrink_to_fit();
    PointsChanged();
}

void TScattergramChart::ApplyLimits(double lowMs, double highMs)
{
    AxisX->setRange(lowMs / 1000.0, highMs / 1000.0);
    AxisY->setRange(lowMs / 1000.0, highMs / 1000.0);
}

int TScattergramChart::PointCount() const
{
    return int(m_points.size());
}

void TScattergramChart::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    const QRectF area = chart()->mapToScene(chart()->plotArea()).boundingRect();
    if (m_points.empty() || area.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const double range[4] = {AxisX->min(), AxisX->max(), AxisY->min(), AxisY->max()};
    // The picture lies on whole pixels around the plot area.
    const QPointF origin(std::floor(area.left()), std::floor(area.top()));
    if (!m_pictureValid || area != m_pictureArea || ratio != m_pictureRatio ||
        !std::equal(range, range + 4, m_pictureRange)) {
        m_pictureArea = area;
        m_pictureRatio = ratio;
        std::copy(range, range + 4, m_pictureRange);
        const int w = int(std::ceil((std::ceil(area.right()) - origin.x()) * ratio));
        const int h = int(std::ceil((std::ceil(area.bottom()) - origin.y()) * ratio));
        m_picture = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        const double sx = area.width() * ratio / (range[1] - range[0]);
        const double sy = area.height() * ratio / (range[3] - range[2]);
        const double left = (area.left() - origin.x()) * ratio;
        const double bottom = (area.bottom() - origin.y()) * ratio;
        // A square of 2 x 2 device-independent pixels centred on the point; points
        // outside the axes are left out, as the axes' own series left them.
        const int side = std::max(1, int(std::lround(2 * ratio)));
        const QRgb color = PointColor().rgba();
        if (std::isfinite(sx) && std::isfinite(sy) && sx > 0 && sy > 0) {
            for (const QPointF& pt : m_points) {
                if (!(pt.x() >= range[0] && pt.x() <= range[1] && pt.y() >= range[2] &&
                      pt.y() <= range[3]))
                    continue;
                const int x0 = int(std::floor(left + (pt.x() - range[0]) * sx - side / 2.0 + 0.5));
                const int y0 =
                    int(std::floor(bottom - (pt.y() - range[2]) * sy - side / 2.0 + 0.5));
                for (int y = std::max(0, y0); y < std::min(h, y0 + side); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
                    for (int x = std::max(0, x0); x < std::min(w, x0 + side); ++x)
                        line[x] = color;
                }
            }
        }
        m_pictureValid = true;
    }
    painter->drawImage(origin, m_picture);
}

} // namespace pulvex
