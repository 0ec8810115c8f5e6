#pragma once
// A chart lays out its title, axes and legend as soon as it is made, whether it is
// on screen or not: the charts of hidden tabs and windows would pay for that at
// start-up, and again when they first appear at their real size.
class QChartView;

namespace pulvex {

// The view's chart is laid out from the view's first show on (an off-screen show
// for a picture counts); a view already shown is left as it is.
void LayOutChartWhenShown(QChartView* view);

} // namespace pulvex
