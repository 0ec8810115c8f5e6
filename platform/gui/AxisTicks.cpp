#include "platform/gui/AxisTicks.h"

#include <QChart>
#include <QFontMetricsF>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace pulvex {

namespace {

void FitAxisTicks(QChart* chart, QValueAxis* axis, double step)
{
    const QRectF area = chart->plotArea();
    const bool horizontal = axis->orientation() == Qt::Horizontal;
    const double room = horizontal ? area.width() : area.height();
    const double span = axis->max() - axis->min();
    if (!(span > 0) || !(room > 0) || !(step > 0))
        return;
    const QFontMetricsF fm(axis->labelsFont());
    const double widest = std::max(std::abs(axis->min()), std::abs(axis->max()));
    // a label and as much space again beside it; stacked labels need a line and a half
    const double labelRoom =
        horizontal ? 2 * fm.horizontalAdvance(QString::number(widest, 'f', 1)) : 1.5 * fm.height();
    int k = 1;
    while ((span / (step * k) + 1) * labelRoom > room && step * k < span)
        ++k;
    if (std::abs(axis->tickInterval() - step * k) > 1e-9 * step)
        axis->setTickInterval(step * k);
}

} // namespace

void KeepAxisLabelsReadable(QChart* chart, QValueAxis* axis, double step)
{
    const auto fit = [chart, axis, step] { FitAxisTicks(chart, axis, step); };
    QObject::connect(chart, &QChart::plotAreaChanged, axis, fit);
    QObject::connect(axis, &QValueAxis::rangeChanged, axis, fit);
    fit();
}

} // namespace pulvex
