#include "review/SignalWindow.h"

#include "platform/core/RtlText.h"
#include "plots/AxisText.h"

#include <algorithm>

namespace pulvex {

double ZoomInInterval(double timeInterval)
{
    return std::max(timeInterval / 2, kMinTimeInterval);
}

double ZoomOutInterval(double timeInterval)
{
    return timeInterval * 2;
}

int ScrollPositionFor(TScrollCode code, int proposed, int maximum, double timeInterval,
                      double lastSampleTime)
{
    if (lastSampleTime == 0)
        return proposed;
    const double u = double(maximum) * timeInterval / lastSampleTime;
    switch (code) {
    case TScrollCode::LineUp:
        return int(RoundHalfEven(std::max(0.0, proposed - u / 10)));
    case TScrollCode::LineDown:
        return int(RoundHalfEven(std::max(0.0, proposed + u / 10)));
    case TScrollCode::PageUp:
        return int(RoundHalfEven(std::max(0.0, proposed - u)));
    case TScrollCode::PageDown:
        return int(RoundHalfEven(std::min(double(maximum), proposed + u)));
    case TScrollCode::Other:
        break;
    }
    return proposed;
}

double WindowStartFor(int position, int maximum, double lastSampleTime)
{
    if (maximum <= 0)
        return 0;
    return lastSampleTime / maximum * position;
}

int PositionForBeat(double rtimeMs, int maximum, double lastSampleTime)
{
    if (!(lastSampleTime > 0) || maximum <= 0)
        return -1;
    return int(Trunc(rtimeMs / kMsPerDay * maximum / lastSampleTime));
}

QString PanelTimeText(double windowStart, double lastSampleTime)
{
    const TimeTextStyle style =
        lastSampleTime < 1.0 / 24 ? TimeTextStyle::MinSecMs : TimeTextStyle::HourMinSecMs;
    return FormatTimeText(windowStart * kSecondsPerDay, style) + QStringLiteral(" / ") +
           FormatTimeText(lastSampleTime * kSecondsPerDay, style);
}

TAxisRange SetupAxisRange(double minimum, double maximum)
{
    if (minimum == maximum)
        maximum = minimum + 0.1;
    return {minimum, maximum};
}

} // namespace pulvex
