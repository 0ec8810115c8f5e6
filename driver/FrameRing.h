#pragma once
// The frames between the data thread (the only writer) and the host's Read (the only
// reader), without a lock. The writer fills the write slot and publishes it by moving the
// write index with release ordering; the reader hands out the slot after the read slot.
// The writer never enters the read slot, so the frame the host holds stays intact until
// its next Read, and a full ring loses the newest frame, never the waiting ones.

#include "driver/QorvelApi.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace qorvel {

class TFrameRing {
public:
    // 8192 frames: more than 8 s at 1000 frames/s, so a host that stops reading for the
    // few seconds between two training sessions loses nothing.
    static constexpr std::uint32_t DefaultCapacity = 8192;

    // False when the slots cannot be allocated.
    bool Allocate(std::uint32_t capacity = DefaultCapacity);
    // Every byte of every slot all ones, write slot 0, read slot the last one. Only while
    // no writer runs.
    void Reset();

    std::uint32_t Capacity() const { return FCapacity; }

    // Writer side.
    TDataFrame* WriteSlot() { return &FSlots[FWrite.load(std::memory_order_relaxed)]; }
    // Moves on to the next slot; false (and stays) when that is the reader's slot.
    bool Publish()
    {
        std::uint32_t write = FWrite.load(std::memory_order_relaxed);
        std::uint32_t next = write + 1 == FCapacity ? 0 : write + 1;
        if (next == FRead.load(std::memory_order_acquire))
            return false;
        FWrite.store(next, std::memory_order_release);
        return true;
    }

    // Reader side: the next complete frame, or nullptr.
    TDataFrame* Next()
    {
        std::uint32_t read = FRead.load(std::memory_order_relaxed);
        std::uint32_t next = read + 1 == FCapacity ? 0 : read + 1;
        if (next == FWrite.load(std::memory_order_acquire))
            return nullptr;
        FRead.store(next, std::memory_order_release);
        return &FSlots[next];
    }

private:
    std::unique_ptr<TDataFrame[]> FSlots;
    std::uint32_t FCapacity = 0;
    alignas(64) std::atomic<std::uint32_t> FWrite{0};
    alignas(64) std::atomic<std::uint32_t> FRead{0};
};

} // namespace qorvel
