#include "review/Intervalogram.h"

#include <cmath>

namespace pulvex {

bool FillIntervalogram(RRList& list, TIntervalogram& out)
{
    out.Points.clear();
    out.Kinds.clear();
    for (TRRData& d : list)
        d.IsYellow = false;
    if (list.size() < 2)
        return false;
    out.Points.reserve(2 * (list.size() - 1));
    out.Kinds.reserve(list.size() - 1);
    bool invalid = false;
    TIntervalKind current = TIntervalKind::Normal;
    double previous = 0;
    for (size_t k = 1; k < list.size(); ++k) {
        TRRData& a = list[k - 1];
        const double interval = double(list[k].Rtime) - double(a.Rtime);
        out.Points.push_back(float(k));
        out.Points.push_back(float(interval));
        out.Kinds.push_back(current);
        if (a.IsBad) {
            // Excluded intervals take no part: the next one is compared with
            // the last usable interval.
            current = TIntervalKind::AfterExcluded;
        } else {
            if (previous > 0 && interval > 0 && std::fabs(previous - interval) > 0.2 * previous) {
                current = TIntervalKind::Suspicious;
                a.IsYellow = true;
                invalid = true;
            } else {
                current = TIntervalKind::Normal;
            }
            previous = interval;
        }
    }
    return invalid;
}

} // namespace pulvex
