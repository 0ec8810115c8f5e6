#include "driver/DriverFaults.h"

#include <atomic>

namespace qorvel::testing {

namespace {
std::atomic<TFailPoint> Armed{TFailPoint::None};
std::atomic<std::chrono::milliseconds::rep> RepeatInterval{60000};
} // namespace

std::chrono::milliseconds RepeatedFailureInterval()
{
    return std::chrono::milliseconds(RepeatInterval.load());
}

void SetRepeatedFailureInterval(std::chrono::milliseconds interval)
{
    RepeatInterval.store(interval.count());
}

void FailNext(TFailPoint point)
{
    Armed.store(point);
}

bool ShouldFail(TFailPoint point)
{
    TFailPoint expected = point;
    return point != TFailPoint::None && Armed.compare_exchange_strong(expected, TFailPoint::None);
}

} // namespace qorvel::testing
