/*
 * Maps a flat event index to a block and an offset, starting from the block found last time, so
 * insert and take move only one block's events. Every change calls locate first, so the cache
 * names the block being changed and its start stays right; a block splits when it grows large and
 * is removed when it empties.
 */
#include "midi/MSC_Event_List.h"

#include <algorithm>

namespace pulvex {

std::size_t TEvent_List::locate(int index, int& first) const
{
    std::size_t b = cachedBlock_ < blocks_.size() ? cachedBlock_ : 0;
    int start = b == cachedBlock_ ? cachedFirst_ : 0;
    // The backward walk runs only while the index is before the cached block; the forward walk
    // stops at the last block, so index size() lands just past its end, which is where insert
    // appends.
    while (index < start) {
        --b;
        start -= static_cast<int>(blocks_[b].size());
    }
    while (b + 1 < blocks_.size() && index >= start + static_cast<int>(blocks_[b].size())) {
        start += static_cast<int>(blocks_[b].size());
        ++b;
    }
    cachedBlock_ = b;
    cachedFirst_ = start;
    first = start;
    return b;
}

TMIDI_Event* TEvent_List::at(int index) const
{
    int first;
    const std::size_t b = locate(index, first);
    return blocks_[b][static_cast<std::size_t>(index - first)].get();
}

void TEvent_List::insert(int index, std::unique_ptr<TMIDI_Event> event)
{
    if (blocks_.empty()) {
        blocks_.emplace_back();
        cachedBlock_ = 0;
        cachedFirst_ = 0;
    }
    int first;
    const std::size_t b = locate(index, first);
    Block& block = blocks_[b];
    block.insert(block.begin() + (index - first), std::move(event));
    ++size_;
    // A block splits only past twice the limit and keeps its first MaxBlock events: 2049 events
    // become blocks of 1024 and 1025.
    if (block.size() > 2 * MaxBlock) {
        Block tail(std::make_move_iterator(block.begin() + MaxBlock), std::make_move_iterator(block.end()));
        block.resize(MaxBlock);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
    }
}

std::unique_ptr<TMIDI_Event> TEvent_List::take(int index)
{
    int first;
    const std::size_t b = locate(index, first);
    Block& block = blocks_[b];
    auto event = std::move(block[static_cast<std::size_t>(index - first)]);
    block.erase(block.begin() + (index - first));
    --size_;
    // No block is left empty, because back() reads the last block's last event; the cache named
    // this block, so it restarts at zero.
    if (block.empty()) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
        cachedBlock_ = 0;
        cachedFirst_ = 0;
    }
    return event;
}

void TEvent_List::clear()
{
    blocks_.clear();
    size_ = 0;
    cachedBlock_ = 0;
    cachedFirst_ = 0;
}

int TEvent_List::lower_bound(std::uint32_t t) const
{
    return find_first(0, size_, t,
                      [](const TMIDI_Event& e, std::uint32_t v) { return e.Time() >= v; });
}

int TEvent_List::upper_bound(std::uint32_t t) const
{
    return find_first(0, size_, t,
                      [](const TMIDI_Event& e, std::uint32_t v) { return e.Time() > v; });
}

int TEvent_List::partition_point(int from, int to, bool (*pred)(const TMIDI_Event&)) const
{
    return find_first(from, to, pred,
                      [](const TMIDI_Event& e, bool (*p)(const TMIDI_Event&)) { return p(e); });
}

} // namespace pulvex
