#include "platform/gui/ChartLayout.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsLayout>
#include <QLegend>
#include <QPointer>

namespace pulvex {

namespace {
// Holds back what lays out a chart and its legend (layout requests, and the resize
// events that lay out a resized chart) until the view shows; the first show lays the
// chart out once at the size it has by then. A request held back leaves the layout
// marked as not laid out, so nothing asks again in between.
class TChartLayoutGate : public QObject {
public:
    explicit TChartLayoutGate(QChartView* view)
        : QObject(view), m_view(view), m_chart(view->chart()), m_legend(m_chart->legend())
    {
        // Marked as sized: the scene does not fit the chart to its preferred size when
        // it first meets it; the view gives it its size.
        m_chart->setAttribute(Qt::WA_Resized);
        m_view->installEventFilter(this);
        m_chart->installEventFilter(this);
        if (m_legend)
            m_legend->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view) {
            if (event->type() == QEvent::Show)
                Open();
            return false;
        }
        return event->type() == QEvent::LayoutRequest ||
               event->type() == QEvent::GraphicsSceneResize;
    }

private:
    void Open()
    {
        m_view->removeEventFilter(this);
        if (m_legend)
            m_legend->removeEventFilter(this);
        if (m_chart) {
            m_chart->removeEventFilter(this);
            if (QGraphicsLayout* layout = m_chart->layout()) {
                layout->invalidate();
                layout->activate();
            }
        }
        deleteLater();
    }

    QChartView* m_view;
    QPointer<QChart> m_chart;
    QPointer<QLegend> m_legend;
};
} // namespace

void LayOutChartWhenShown(QChartView* view)
{
    if (view && view->chart() && !view->isVisible())
        new TChartLayoutGate(view);
}

} // namespace pulvex
