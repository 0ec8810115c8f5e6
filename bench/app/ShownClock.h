#pragma once
// The moment a window is on screen, on the clock the measuring parent reads too
// (steady_clock is the system-wide monotonic clock), so a child's start-up is timed
// from before its launch to its window shown.
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace pulvex::bench {

inline long long MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Shows nothing itself: waits for the shown window to be exposed and painted once,
// then tells the parent when.
inline void ReportShown(QWidget* window)
{
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window->repaint();
    std::printf("SHOWN %lld\n", MonotonicNs());
    std::fflush(stdout);
}

} // namespace pulvex::bench
