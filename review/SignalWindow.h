#pragma once
// The time window of the signal chart: its zoom steps, how the scroll bar
// positions it and the texts that describe it. Times of the window are in
// days, as the chart axis of the results view keeps them.
#include <QString>

namespace pulvex {

inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMsPerDay = 86400000.0;
// Width of the window after creation: 10 s.
inline constexpr double kInitialTimeInterval = 10.0 / kSecondsPerDay;
// Zooming in stops here: 0.125 s.
inline constexpr double kMinTimeInterval = 0.125 / kSecondsPerDay;

double ZoomInInterval(double timeInterval);
double ZoomOutInterval(double timeInterval);

enum class TScrollCode { LineUp, LineDown, PageUp, PageDown, Other };

// The position after a step of the scroll bar; proposed is where the bar put
// itself after its own step of one unit. A window moves by a tenth of its width
// per line and by its width per page.
int ScrollPositionFor(TScrollCode code, int proposed, int maximum, double timeInterval,
                      double lastSampleTime);

// Start of the window (days) for a bar position.
double WindowStartFor(int position, int maximum, double lastSampleTime);
// Bar position that starts the window at a beat (ms); -1 when there is none.
int PositionForBeat(double rtimeMs, int maximum, double lastSampleTime);

// Window start and recording length: "nn:ss.zzz / nn:ss.zzz", with hours
// ("h:nn:ss.zzz") once the recording reaches one hour. Hours never wrap.
QString PanelTimeText(double windowStart, double lastSampleTime);

// Value range of an amplitude axis from the two edits: equal values get a span
// of 0.1; a minimum above the maximum turns the axis upside down (bottom > top).
struct TAxisRange {
    double Bottom = 0;
    double Top = 1;
};
TAxisRange SetupAxisRange(double minimum, double maximum);

} // namespace pulvex
