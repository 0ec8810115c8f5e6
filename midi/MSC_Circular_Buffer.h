#pragma once
// The ring between the MIDI input callback (one producer, on the backend's
// thread) and the GUI thread (one consumer). The producer stores an item
// completely before it publishes the new count; only the count is shared.
#include <atomic>
#include <cstdint>
#include <memory>

namespace pulvex {

struct TMidiBufferItem {
    std::uint32_t timestamp = 0;    // milliseconds since the input started
    std::uint32_t data = 0;         // the short message
    void* sysex = nullptr;          // the long buffer (MidiLongBuffer) of a long message
};

struct TCircularBuffer {
    std::unique_ptr<TMidiBufferItem[]> items;
    TMidiBufferItem* pStart = nullptr;
    TMidiBufferItem* pEnd = nullptr;
    TMidiBufferItem* pNextPut = nullptr;  // producer's own
    TMidiBufferItem* pNextGet = nullptr;  // consumer's own
    std::uint16_t Error = 0;
    std::uint32_t Capacity = 0;
    std::atomic<std::uint32_t> EventCount{0};
};

// Null when the items cannot be allocated.
TCircularBuffer* ring_create(std::uint32_t capacity);
void ring_destroy(TCircularBuffer* ring);
bool ring_put(TCircularBuffer* ring, const TMidiBufferItem& item);
bool ring_peek(TCircularBuffer* ring, TMidiBufferItem& item);
bool ring_remove(TCircularBuffer* ring);

} // namespace pulvex
