#include "driver/FrameRing.h"

#include <cstring>
#include <new>

namespace qorvel {

bool TFrameRing::Allocate(std::uint32_t capacity)
{
    FSlots.reset(new (std::nothrow) TDataFrame[capacity]);
    FCapacity = FSlots ? capacity : 0;
    if (FSlots)
        Reset();
    return FSlots != nullptr;
}

void TFrameRing::Reset()
{
    std::memset(static_cast<void*>(FSlots.get()), 0xFF, sizeof(TDataFrame) * FCapacity);
    FWrite.store(0, std::memory_order_relaxed);
    FRead.store(FCapacity - 1, std::memory_order_relaxed);
}

} // namespace qorvel
