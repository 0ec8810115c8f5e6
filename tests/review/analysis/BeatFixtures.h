#pragma once
// Beat lists for the analysis display tests.
#include "acquisition/analysis/RRData.h"

#include <cmath>
#include <initializer_list>

namespace pulvex::testing {

inline RRList BeatsAt(std::initializer_list<double> times, std::initializer_list<int> bad = {})
{
    RRList list;
    for (double t : times)
        list.push_back(TRRData{float(t), false, false, 0});
    for (int i : bad)
        list[size_t(i)].IsBad = true;
    return list;
}

// Nine beats whose eight intervals (800, 810, 790, 805, 795, 820, 780, 810 ms)
// have the mean 801.25 ms.
inline RRList NineBeats()
{
    return BeatsAt({1000, 1800, 2610, 3400, 4205, 5000, 5820, 6600, 7410});
}

// A five-minute seance: breathing at 0.25 Hz and a slower wave at 0.1 Hz around
// 800 ms, with one missed beat (a doubled interval) and one excluded interval.
inline RRList FiveMinuteSeance()
{
    RRList list;
    double t = 500;
    int k = 0;
    while (t < 300000) {
        list.push_back(TRRData{float(t), false, false, 0});
        const double s = t / 1000;
        double rr = 800 + 45 * std::sin(2 * M_PI * 0.25 * s) + 30 * std::sin(2 * M_PI * 0.1 * s) +
                    12 * std::sin(2 * M_PI * 0.02 * s) + 7 * std::sin(1.7 * k);
        if (k == 120)
            rr *= 2; // a beat the detector missed
        t += rr;
        ++k;
    }
    list[200].IsBad = true;
    return list;
}

} // namespace pulvex::testing
