#include "driver/DriverFaults.h"

#include <atomic>

namespace qorvel::testing {

namespace {
std::atomic<TFailPoint> Armed{TFailPoint::None};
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
