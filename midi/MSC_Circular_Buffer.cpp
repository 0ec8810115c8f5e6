/*
 * Implements the single-producer, single-consumer ring declared in the header. ring_put writes at
 * pNextPut before raising EventCount. ring_peek reads at pNextGet, and ring_remove advances
 * pNextGet before lowering the count. Each side moves only its own pointer, wrapping it from pEnd
 * back to pStart.
 */
#include "midi/MSC_Circular_Buffer.h"

#include <new>

namespace pulvex {

TCircularBuffer* ring_create(std::uint32_t capacity)
{
    auto* ring = new (std::nothrow) TCircularBuffer;
    if (!ring)
        return nullptr;
    // A capacity of 0 still allocates one item, but pEnd equals pStart and Capacity is 0, so every
    // put fails.
    ring->items.reset(new (std::nothrow) TMidiBufferItem[capacity > 0 ? capacity : 1]);
    if (!ring->items) {
        delete ring;
        return nullptr;
    }
    ring->pStart = ring->pNextPut = ring->pNextGet = ring->items.get();
    ring->pEnd = ring->pStart + capacity;
    ring->Capacity = capacity;
    return ring;
}

void ring_destroy(TCircularBuffer* ring)
{
    delete ring;
}

bool ring_put(TCircularBuffer* ring, const TMidiBufferItem& item)
{
    // The ring is full once the count reaches Capacity. With capacity 4, a fifth put returns false
    // and overwrites nothing.
    if (ring->EventCount.load(std::memory_order_acquire) >= ring->Capacity)
        return false;
    *ring->pNextPut = item;
    if (++ring->pNextPut == ring->pEnd)
        ring->pNextPut = ring->pStart;
    ring->EventCount.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool ring_peek(TCircularBuffer* ring, TMidiBufferItem& item)
{
    if (ring->EventCount.load(std::memory_order_acquire) == 0)
        return false;
    // Peek copies the item without removing it, so repeated peeks return the same item until
    // ring_remove.
    item = *ring->pNextGet;
    return true;
}

bool ring_remove(TCircularBuffer* ring)
{
    if (ring->EventCount.load(std::memory_order_acquire) == 0)
        return false;
    if (++ring->pNextGet == ring->pEnd)
        ring->pNextGet = ring->pStart;
    ring->EventCount.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

} // namespace pulvex
