#pragma once
// Shared look of the analysis charts (Qt Charts): fonts, margins, axes and the
// display decimal separator. OpenGL series stay off: they fail without a GPU.
#include <QColor>
#include <QString>

class QChart;
class QChartView;
class QValueAxis;
class QImage;
class QSize;
class QWidget;

namespace pulvex {

// Title font, margins and number locale of an analysis chart.
void StyleAnalysisChart(QChart* chart, const QString& title);

// A value axis with fixed range and ticks at multiples of step (0: Qt's own ticks),
// its title and label format; added to the chart at alignment.
QValueAxis* AddValueAxis(QChart* chart, Qt::Alignment alignment, const QString& title, double min,
                         double max, double step, const QString& labelFormat);

// Range 0 … max with ticks at a round step (1, 2 or 5 times a power of ten) giving
// about five intervals, whatever max is.
void SetRoundTicks(QValueAxis* axis, double max);

// The chart's numbers use the display decimal separator.
void ApplyDisplayNumbers(QChart* chart);

// A picture of a widget that is never shown (the conclusion's chart copies), laid
// out at `size` and drawn with `pixelRatio` image pixels to a unit.
QImage RenderWidgetPicture(QWidget* widget, const QSize& size, qreal pixelRatio = 1);

} // namespace pulvex
