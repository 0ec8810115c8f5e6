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

// Shows nothing itself: waits for the shown window's first paint, which comes with
// its exposure and paints every widget on it, then tells the parent when. (A forced
// repaint on top would time a second paint the program never does.)
inline void ReportShown(QWidget* window)
{
    struct PaintSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            seen |= e->type() == QEvent::Paint;
            return false;
        }
    } paint;
    window->installEventFilter(&paint);
    while (!paint.seen || !window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window->removeEventFilter(&paint);
    std::printf("SHOWN %lld\n", MonotonicNs());
    std::fflush(stdout);
}

} // namespace pulvex::bench
