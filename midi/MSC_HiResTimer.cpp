/*
 * Runs a periodic callback on one worker thread, started at the first enabling, that sleeps until
 * absolute steady-clock deadlines; one mutex guards the shared state. SetEnabled hands the period
 * to the worker through restart_ and wakes it. The worker releases the lock while it calls OnTimer
 * and sets inCallback_, so a thread that disables the timer can wait for that call to finish.
 */
#include "midi/MSC_HiResTimer.h"

#include "platform/core/CoreTexts.h"

#include <chrono>
#include <exception>
#include <system_error>

namespace pulvex {

namespace {
const char* const CreateError = "THiResTimer.CreateTimer - Unable to create a timer";
// A stall longer than this (a suspended machine, a debugger) restarts the grid
// from now instead of firing every missed tick at once; shorter lateness is
// caught up tick by tick, so the count of ticks keeps to the clock.
constexpr std::chrono::seconds MaxCatchUp{1};
} // namespace

THiResTimer::THiResTimer() = default;

THiResTimer::~THiResTimer()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        FEnabled = false;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        // A timer destroyed from its own callback cannot join its own thread, so the thread is
        // detached.
        if (std::this_thread::get_id() == worker_.get_id())
            worker_.detach();
        else
            worker_.join();
    }
}

bool THiResTimer::OnWorkerThread() const
{
    std::lock_guard lock(mutex_);
    return workerId_ == std::this_thread::get_id();
}

void THiResTimer::SetEnabled(bool value)
{
    std::unique_lock lock(mutex_);
    const bool onWorker = workerId_ == std::this_thread::get_id();
    if (!value) {
        if (onWorker) {
            FEnabled = false;
            return;
        }
        ++outsideStops_;
        FEnabled = false;
        wake_.notify_all();
        wake_.wait(lock, [this] { return !inCallback_; });
        return;
    }
    if (FEnabled)
        return;
    // A callback that re-enables the timer is ignored if another thread disabled it during this
    // callback.
    if (onWorker && inCallback_ && outsideStops_ != stopsAtCallback_)
        return;
    if (FInterval == 0)
        throw EHiResTimer(QString::fromLatin1(CreateError));
    if (!manual_ && !worker_.joinable()) {
        try {
            worker_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            throw EHiResTimer(QString::fromLatin1(CreateError));
        }
        workerId_ = worker_.get_id();
    }
    period_ = FInterval;
    // restart_ makes the worker take the new period and measure the first deadline from now.
    restart_ = true;
    FEnabled = true;
    wake_.notify_all();
}

void THiResTimer::run()
{
    using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC; waits are absolute
    std::unique_lock lock(mutex_);
    Clock::time_point next;
    std::chrono::milliseconds period{0};
    while (!quit_) {
        if (!FEnabled) {
            wake_.wait(lock, [this] { return quit_ || FEnabled; });
            continue;
        }
        if (restart_) {
            restart_ = false;
            period = std::chrono::milliseconds(period_);
            next = Clock::now() + period;
        }
        // A true result means that quit, a disable or a restart arrived before the deadline, and
        // the loop checks them again; only a timeout fires the callback.
        if (wake_.wait_until(lock, next, [this] { return quit_ || !FEnabled || restart_; }))
            continue;
        const auto now = Clock::now();
        // When the tick is less than a second late, the next deadline stays on the grid and may
        // already be past, so missed ticks fire back to back: 10 ms ticks woken 30 ms late fire
        // three more at once.
        next = now - next > MaxCatchUp ? now + period : next + period;
        inCallback_ = true;
        stopsAtCallback_ = outsideStops_;
        // The lock is released during the callback so that SetEnabled and OnWorkerThread on other
        // threads are not blocked.
        lock.unlock();
        QString error;
        bool failed = false;
        try {
            if (FOnTimer)
                FOnTimer(this);
        } catch (const std::exception& e) {
            failed = true;
            error = QString::fromUtf8(e.what());
        } catch (...) {
            failed = true;
            error = core::GetLangText(QStringLiteral("app.unknownerror"),
                                      QStringLiteral("Unknown error"));
        }
        if (failed) {
            // Nobody on this thread could catch it: the timer stops and the hook tells the user.
            FEnabled = false;
            if (FOnError)
                FOnError(error);
        }
        lock.lock();
        inCallback_ = false;
        wake_.notify_all();
    }
}

} // namespace pulvex
