#pragma once
// Charts show a label that has no room as an ellipsis; a small chart full of
// ellipses tells the reader nothing. The tick step grows instead.
class QChart;
class QValueAxis;

namespace pulvex {

// From now on, whenever the plot area or the range changes, the axis' tick step
// is the smallest whole multiple of `step` that leaves every label its room
// (`step` itself when there is room enough).
void KeepAxisLabelsReadable(QChart* chart, QValueAxis* axis, double step);

} // namespace pulvex
