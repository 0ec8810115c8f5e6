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
        // Size limits of our own meanwhile: the chart's own are measured from its texts.
        for (Qt::SizeHint which : kHeld)
            SetHint(which, Held(which));
        m_view->installEventFilter(this);
        m_chart->installEventFilter(this);
        if (m_legend)
            m_legend->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view) {
            // The view sizes its chart, and takes the chart's limits, on its first resize.
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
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
            for (Qt::SizeHint which : kHeld)
                if (Hint(which) == Held(which))
                    SetHint(which, QSizeF(-1, -1)); // the chart's own again

            if (QGraphicsLayout* layout = m_chart->layout()) {
                layout->invalidate();
                layout->activate();
            }
        }
        deleteLater();
    }

    static constexpr Qt::SizeHint kHeld[] = {Qt::MinimumSize, Qt::PreferredSize, Qt::MaximumSize};
    static QSizeF Held(Qt::SizeHint which)
    {
        return which == Qt::MaximumSize ? QSizeF(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : QSizeF(0, 0);
    }
    QSizeF Hint(Qt::SizeHint which) const
    {
        return which == Qt::MinimumSize     ? m_chart->minimumSize()
               : which == Qt::PreferredSize ? m_chart->preferredSize()
                                            : m_chart->maximumSize();
    }
    void SetHint(Qt::SizeHint which, const QSizeF& size)
    {
        if (which == Qt::MinimumSize)
            m_chart->setMinimumSize(size);
        else if (which == Qt::PreferredSize)
            m_chart->setPreferredSize(size);
        else
            m_chart->setMaximumSize(size);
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
