#pragma once
// The rich-text benches' timer: the median of runs, which one slow run (a busy
// machine, a cold cache) does not move.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace pulvex::bench {

inline double MedianMs(int runs, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace pulvex::bench
