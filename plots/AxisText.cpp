#include "plots/AxisText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pulvex {

QString FormatTimeText(double seconds, TimeTextStyle style)
{
    if (!std::isfinite(seconds))
        return QString();
    const bool negative = seconds < 0;
    const int64_t totalMs = std::llround(std::fabs(seconds) * 1000.0);
    const int64_t ms = totalMs % 1000;
    const int64_t totalS = totalMs / 1000;
    const int64_t s = totalS % 60;
    const bool hours = style == TimeTextStyle::HourMinSec || style == TimeTextStyle::HourMinSecMs;
    const bool withMs = style == TimeTextStyle::MinSecMs || style == TimeTextStyle::HourMinSecMs;
    QString text;
    if (hours)
        text = QStringLiteral("%1:%2:%3")
                   .arg(totalS / 3600)
                   .arg((totalS / 60) % 60, 2, 10, QChar('0'))
                   .arg(s, 2, 10, QChar('0'));
    else
        text = QStringLiteral("%1:%2").arg(totalS / 60, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'));
    if (withMs)
        text += QStringLiteral(".%1").arg(ms, 3, 10, QChar('0'));
    return negative && totalMs != 0 ? QStringLiteral("-") + text : text;
}

TimeTextStyle TimeStyleFor(double tickStep, double largestTime)
{
    const bool ms = tickStep < 1.0 - 1e-9;
    if (std::fabs(largestTime) >= 3600.0)
        return ms ? TimeTextStyle::HourMinSecMs : TimeTextStyle::HourMinSec;
    return ms ? TimeTextStyle::MinSecMs : TimeTextStyle::MinSec;
}

double NiceTimeStep(double width, double pixels, double minSpacingPx)
{
    static const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,   0.2,   0.5,
                                   1,     2,     5,     10,   15,   30,   60,    120,   300,
                                   600,   900,   1800,  3600, 7200, 10800, 21600, 43200, 86400};
    if (!(width > 0) || !(pixels > 0))
        return 1.0;
    const double wanted = width * minSpacingPx / pixels;
    for (double s : steps)
        if (s >= wanted)
            return s;
    return std::ceil(wanted / 86400.0) * 86400.0;
}

double NiceNumberStep(double width, double pixels, double minSpacingPx)
{
    if (!(width > 0) || !(pixels > 0))
        return 1.0;
    const double wanted = width * minSpacingPx / pixels;
    const double p = std::pow(10.0, std::floor(std::log10(wanted)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= wanted * (1 - 1e-9))
            return m * p;
    return 10 * p;
}

QString FormatAxisNumber(double v, double step, QChar decimalSeparator)
{
    int decimals = 0;
    const double a = std::fabs(step);
    while (decimals < 6 && a > 0) {
        const double scaled = a * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            break;
        ++decimals;
    }
    // Ticks computed as k * step carry tiny errors: "-0" and "0.30000000004" are not labels.
    if (std::fabs(v) < a * 1e-9)
        v = 0;
    QString text = QString::number(v, 'f', decimals);
    if (decimalSeparator != QChar('.'))
        text.replace(QChar('.'), decimalSeparator);
    return text;
}

} // namespace pulvex
