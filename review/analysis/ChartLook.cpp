#include "review/analysis/ChartLook.h"

#include "review/analysis/DisplayNumbers.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QImage>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace pulvex {

void ApplyDisplayNumbers(QChart* chart)
{
    chart->setLocale(DisplayLocale());
    chart->setLocalizeNumbers(true);
}

void StyleAnalysisChart(QChart* chart, const QString& title)
{
    chart->setTitle(title);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(10);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setBackgroundRoundness(0);
    // The theme's background is a gradient of a single colour. Filled as that colour it
    // gives the same pixels, without the raster engine's thread pool that a gradient over
    // a whole chart is split across (and waited for).
    const QBrush background = chart->backgroundBrush();
    if (const QGradient* g = background.gradient()) {
        const QGradientStops stops = g->stops();
        if (!stops.isEmpty() && std::all_of(stops.begin(), stops.end(), [&](const auto& s) {
                return s.second == stops.front().second;
            }))
            chart->setBackgroundBrush(stops.front().second);
    }
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    ApplyDisplayNumbers(chart);
}

QValueAxis* AddValueAxis(QChart* chart, Qt::Alignment alignment, const QString& title, double min,
                         double max, double step, const QString& labelFormat)
{
    auto* axis = new QValueAxis;
    axis->setRange(min, max);
    if (step > 0) {
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        axis->setTickInterval(step);
    }
    axis->setLabelFormat(labelFormat);
    axis->setTitleText(title);
    QFont f = axis->titleFont();
    f.setPointSizeF(8);
    f.setBold(false);
    axis->setTitleFont(f);
    QFont lf = axis->labelsFont();
    lf.setPointSizeF(8);
    axis->setLabelsFont(lf);
    chart->addAxis(axis, alignment);
    return axis;
}

void SetRoundTicks(QValueAxis* axis, double max)
{
    const double raw = max > 0 ? max / 5 : 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setRange(0, max);
}

QImage RenderWidgetPicture(QWidget* widget, const QSize& size, qreal pixelRatio)
{
    // Layout and resize events of a hidden widget wait for it to be shown: show it
    // off screen for the moment of the picture.
    const bool wasHidden = !widget->isVisible();
    widget->setAttribute(Qt::WA_DontShowOnScreen, true);
    widget->resize(size);
    if (wasHidden)
        widget->show();
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        widget->render(&p);
    }
    if (wasHidden)
        widget->hide();
    return image;
}

} // namespace pulvex
