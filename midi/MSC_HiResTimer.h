#pragma once
// Our periodic timer: one worker thread that waits for absolute monotonic
// deadlines, so a late tick never shifts the ticks after it.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace pulvex {

class EHiResTimer : public std::runtime_error {
public:
    explicit EHiResTimer(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

class THiResTimer {
public:
    using TTimerEvent = std::function<void(THiResTimer* Sender)>;
    using TErrorEvent = std::function<void(const QString& message)>;

    THiResTimer();
    ~THiResTimer();
    THiResTimer(const THiResTimer&) = delete;
    THiResTimer& operator=(const THiResTimer&) = delete;

    bool Enabled() const { return FEnabled.load(); }
    // Disabling from another thread returns once a running callback has
    // returned; from inside the callback it returns at once.
    void SetEnabled(bool value);
    // Plain values, taken at the next enabling.
    std::uint32_t Interval() const { return FInterval; }
    void SetInterval(std::uint32_t ms) { FInterval = ms; }
    std::uint32_t Resolution() const { return FResolution; }
    void SetResolution(std::uint32_t ms) { FResolution = ms; }
    // Both run on the worker thread; set them while the timer is off.
    void SetOnTimer(TTimerEvent handler) { FOnTimer = std::move(handler); }
    // An error escaping OnTimer stops the timer and is handed here.
    void SetOnError(TErrorEvent handler) { FOnError = std::move(handler); }

    // Tests tick a player by hand: enabling then starts no thread.
    void SetManual(bool manual) { manual_ = manual; }
    bool OnWorkerThread() const;

private:
    void run();

    std::atomic<bool> FEnabled{false};
    std::atomic<std::uint32_t> FInterval{500};
    std::atomic<std::uint32_t> FResolution{2};
    TTimerEvent FOnTimer;
    TErrorEvent FOnError;
    bool manual_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    std::thread::id workerId_;
    bool quit_ = false;
    bool restart_ = false;
    bool inCallback_ = false;
    std::uint32_t period_ = 0;
    // Disables from other threads; one during a callback keeps the callback
    // from switching the timer on again behind the disabling thread's back.
    std::uint64_t outsideStops_ = 0;
    std::uint64_t stopsAtCallback_ = 0;
};

} // namespace pulvex
