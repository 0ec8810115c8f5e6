#pragma once
// Axis label texts and tick steps. Times are seconds, never calendar dates: a
// time axis of a 24-hour recording must not wrap at the hour.
#include <QChar>
#include <QString>

namespace pulvex {

enum class TimeTextStyle {
    MinSec,       // "nn:ss"       minutes run past 59 when no hours are shown
    MinSecMs,     // "nn:ss.zzz"
    HourMinSec,   // "h:nn:ss"
    HourMinSecMs, // "h:nn:ss.zzz"
};

// Rounded to whole milliseconds first, so 4.9999999 s reads "00:05", not "00:04".
// Negative times get a leading "-".
QString FormatTimeText(double seconds, TimeTextStyle style);

// Milliseconds when the tick step is below one second; hours once the axis
// reaches one hour.
TimeTextStyle TimeStyleFor(double tickStep, double largestTime);

// Smallest step of the time series 1 ms ... 0.5 s, 1, 2, 5, 10, 15, 30 s, 1, 2, 5,
// 10, 15, 30 min, 1, 2, 3, 6, 12, 24 h and multiples of a day, whose ticks lie at
// least minSpacingPx apart on an axis of width seconds over pixels.
double NiceTimeStep(double width, double pixels, double minSpacingPx);

// 1, 2 or 5 times a power of ten, likewise.
double NiceNumberStep(double width, double pixels, double minSpacingPx);

// A number with as many decimals as the step needs (at most 6), with the given
// decimal separator: display text only, never stored.
QString FormatAxisNumber(double v, double step, QChar decimalSeparator);

} // namespace pulvex
