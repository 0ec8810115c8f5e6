#include "review/analysis/ScattergramChart.h"

#include "platform/gui/AxisTicks.h"
#include "platform/gui/ChartSignals.h"
#include "review/analysis/ChartLook.h"
#include "shell/lang/LangTables.h"

#include <QChartView>
#include <QGraphicsItem>
#include <QImage>
#include <QPainter>
#include <QValueAxis>

#include <cmath>
#include <limits>

namespace pulvex {

// The points over the whole chart, as the view's foreground would lie: an item of
// the view's scene above the chart.
class TScatterPointsItem : public QGraphicsItem {
public:
    TScatterPointsItem(QChartView* view, const std::vector<QPointF>& points, QValueAxis* axisX,
                       QValueAxis* axisY)
        : m_view(view), m_points(points), m_axisX(axisX), m_axisY(axisY)
    {
        setZValue(std::numeric_limits<qreal>::max());
        setAcceptedMouseButtons(Qt::NoButton);
        view->scene()->addItem(this);
    }

    // The picture is made again on the next paint; the item covers the plot area.
    void Invalidate()
    {
        m_pictureValid = false;
        const QRectF area = PlotArea();
        const QRectF bounds = QRectF(QPointF(std::floor(area.left()), std::floor(area.top())),
                                     QPointF(std::ceil(area.right()), std::ceil(area.bottom())));
        if (bounds != m_bounds) {
            prepareGeometryChange();
            m_bounds = bounds;
        }
    }

    QRectF boundingRect() const override { return m_bounds; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF area = PlotArea();
        if (m_points.empty() || area.isEmpty())
            return;
        const qreal ratio = m_view->devicePixelRatioF();
        const double range[4] = {m_axisX->min(), m_axisX->max(), m_axisY->min(), m_axisY->max()};
        // The picture lies on whole pixels around the plot area.
        const QPointF origin(std::floor(area.left()), std::floor(area.top()));
        if (!m_pictureValid || area != m_pictureArea || ratio != m_pictureRatio ||
            !std::equal(range, range + 4, m_pictureRange)) {
            m_pictureArea = area;
            m_pictureRatio = ratio;
            std::copy(range, range + 4, m_pictureRange);
            MakePicture(area, origin, ratio);
            m_pictureValid = true;
        }
        painter->drawImage(origin, m_picture);
    }

private:
    QRectF PlotArea() const
    {
        const QChart* chart = m_view->chart();
        return chart->mapToScene(chart->plotArea()).boundingRect();
    }

    void MakePicture(const QRectF& area, const QPointF& origin, qreal ratio)
    {
        const double* range = m_pictureRange;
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
        const QRgb color = TScattergramChart::PointColor().rgba();
        if (!(std::isfinite(sx) && std::isfinite(sy) && sx > 0 && sy > 0))
            return;
        for (const QPointF& pt : m_points) {
            if (!(pt.x() >= range[0] && pt.x() <= range[1] && pt.y() >= range[2] &&
                  pt.y() <= range[3]))
                continue;
            const int x0 = int(std::floor(left + (pt.x() - range[0]) * sx - side / 2.0 + 0.5));
            const int y0 = int(std::floor(bottom - (pt.y() - range[2]) * sy - side / 2.0 + 0.5));
            for (int y = std::max(0, y0); y < std::min(h, y0 + side); ++y) {
                auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
                for (int x = std::max(0, x0); x < std::min(w, x0 + side); ++x)
                    line[x] = color;
            }
        }
    }

    QChartView* m_view;
    const std::vector<QPointF>& m_points;
    QValueAxis* m_axisX;
    QValueAxis* m_axisY;
    QRectF m_bounds;
    // The points as painted; made again when its key no longer matches.
    QImage m_picture;
    bool m_pictureValid = false;
    QRectF m_pictureArea;
    double m_pictureRange[4] = {};
    qreal m_pictureRatio = 0;
};

TScattergramChart::TScattergramChart(QWidget* parent) : TChartHolder(parent)
{
    QChart* chart = this->chart();
    StyleAnalysisChart(chart, GetLangText("svf.rr.chart3.tt", "Скаттерограмма"));
    chart->legend()->hide();
    AxisX = AddValueAxis(chart, Qt::AlignBottom, QString(), 0.3, 1.7, 0.2, QStringLiteral("%.1f"));
    AxisY = AddValueAxis(chart, Qt::AlignLeft, QString(), 0.3, 1.7, 0.2, QStringLiteral("%.1f"));
    m_item = new TScatterPointsItem(View(), m_points, AxisX, AxisY);
    // Any change of the axes or the plot area makes the picture again on the next paint.
    for (QValueAxis* axis : {AxisX, AxisY}) {
        OnChartSignal(axis, SIGNAL(rangeChanged(qreal, qreal)), this, [this] { PointsChanged(); });
        // the chart shares its row with the intervalogram and is often narrow
        KeepAxisLabelsReadable(chart, axis, 0.2);
    }
    OnChartSignal(chart, SIGNAL(plotAreaChanged(QRectF)), this, [this] { PointsChanged(); });
    View()->setMinimumSize(160, 160);
}

void TScattergramChart::PointsChanged()
{
    m_item->Invalidate();
    View()->viewport()->update();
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

} // namespace pulvex
