#include "review/analysis/IntervalogramDisplay.h"

#include "platform/core/RtlText.h"
#include "review/analysis/AnalysisColors.h"
#include "shell/lang/LangTables.h"

#include <cmath>

namespace pulvex {

bool IsSuspiciousInterval(double previous, double interval)
{
    return previous > 0 && interval > 0 && std::fabs(previous - interval) > 0.2 * previous;
}

TIntervalogramData MakeIntervalogram(const RRList& List)
{
    TIntervalogramData d;
    const size_t count = List.size();
    if (count < 2)
        return d;
    d.Points.reserve(count - 1);
    d.RoundedIntervals.reserve(count - 1);
    uint32_t color = clIntervalNormal;
    double previous = 0;
    for (size_t k = 1; k < count; ++k) {
        const TRRData& a = List[k - 1];
        const double interval = double(List[k].Rtime) - double(a.Rtime);
        const int rounded = int(RoundHalfEven(interval));
        d.Points.push_back({int(k), interval, color});
        d.RoundedIntervals.push_back(rounded);
        if (a.IsBad) {
            color = clIntervalExcluded;
            continue;
        }
        if (IsSuspiciousInterval(previous, interval)) {
            color = clIntervalSuspicious;
            d.YellowBeats.push_back(int(k - 1));
            d.InvalidRR = true;
        } else {
            color = clIntervalNormal;
        }
        previous = interval;
    }
    d.AxisMin = 1;
    d.AxisMax = double(count);
    return d;
}

TIntervalogramData FillIntervalogram(RRList& List)
{
    TIntervalogramData d = MakeIntervalogram(List);
    for (TRRData& beat : List)
        beat.IsYellow = false;
    for (int i : d.YellowBeats)
        List[size_t(i)].IsYellow = true;
    return d;
}

QString IntervalogramLabel(const TIntervalogramPoint& Point)
{
    return QStringLiteral("%1 %2\rRR=%3 %4")
        .arg(GetLangText(QStringLiteral("svf.ivg.tip.no"), QStringLiteral("№")))
        .arg(Point.X)
        .arg(RoundHalfEven(Point.Y))
        .arg(GetLangText(QStringLiteral("svf.unit.ms"), QStringLiteral("мс")));
}

int IntervalogramPointAt(const TIntervalogramData& Data, double x)
{
    if (Data.Points.empty() || !std::isfinite(x))
        return -1;
    const double k = std::floor(x + 0.5); // points sit at X = 1, 2, …
    if (k < 1 || k > double(Data.Points.size()))
        return -1;
    return int(k) - 1;
}

} // namespace pulvex
