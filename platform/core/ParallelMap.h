#pragma once
// Work the caller waits for, spread over the machine's cores: the threads of
// Qt's global pool that are free, and the caller's own, each taking the next
// item as it frees, so uneven items still keep every core busy. The pool's
// threads outlive the call, and with them their caches (fonts, painting), which
// threads of the call's own would build anew each time.
#include <QList>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

namespace pulvex {

// work(i) for every i in [0, count); returns once every call has returned. The
// calls for different i must not touch the same data, and must not throw. Only
// pool threads free at the call help, so a call from a busy pool's own thread
// runs alone rather than waits for itself.
template <typename Work> void ParallelFor(std::size_t count, const Work& work)
{
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
            work(i);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    // Shared with the helpers: the last release wakes the caller, which may return
    // while that release is still inside the semaphore.
    const auto finished = std::make_shared<QSemaphore>();
    int helpers = 0;
    const std::size_t wanted = std::min<std::size_t>(count, std::size_t(pool->maxThreadCount()));
    for (std::size_t h = 1; h < wanted; ++h) {
        if (!pool->tryStart([&run, finished] {
                run();
                finished->release();
            }))
            break;
        ++helpers;
    }
    run();
    finished->acquire(helpers);
}

// fn(x) for every x of `in`, in its order.
template <typename Out, typename In, typename Fn>
QList<Out> ParallelMapped(const QList<In>& in, const Fn& fn)
{
    QList<Out> out(in.size());
    Out* to = out.data();
    const In* from = in.constData();
    ParallelFor(std::size_t(in.size()), [&](std::size_t i) { to[i] = fn(from[i]); });
    return out;
}

} // namespace pulvex
