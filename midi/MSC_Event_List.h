#pragma once
// The container's event list: owned events by index, kept in blocks so that an
// insertion in the middle of a long song moves a block, not the whole list
// (merging a file's tracks inserts everywhere).
#include "midi/MSC_Definitions.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace pulvex {

class TEvent_List {
public:
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TMIDI_Event* at(int index) const;
    TMIDI_Event* back() const { return empty() ? nullptr : blocks_.back().back().get(); }
    void insert(int index, std::unique_ptr<TMIDI_Event> event);
    std::unique_ptr<TMIDI_Event> take(int index);
    void clear();
    // Index of the first event whose time is not below t (the list in time order).
    int lower_bound(std::uint32_t t) const;
    // Index of the first event whose time is above t (the list in time order).
    int upper_bound(std::uint32_t t) const;
    // Index of the first event of [from, to) for which pred holds, or to; pred must be
    // false on a leading part of the range and true on the rest.
    int partition_point(int from, int to, bool (*pred)(const TMIDI_Event&)) const;

private:
    using Block = std::vector<std::unique_ptr<TMIDI_Event>>;
    static constexpr std::size_t MaxBlock = 1024;

    // The block holding the index and the index of its first event; remembered,
    // so walking the list event by event costs a step each.
    std::size_t locate(int index, int& first) const;
    // The first index of [from, to) whose event passes test(event, arg), or to; the
    // events that pass come after those that fail. Blocks are skipped by their last
    // event in the range, then the block that holds the answer is halved.
    template <class Arg, class Test> int find_first(int from, int to, Arg arg, Test test) const
    {
        int start = 0;
        for (const Block& block : blocks_) {
            const int size = static_cast<int>(block.size());
            const int lo = std::max(from, start);
            const int hi = std::min(to, start + size);
            if (lo < hi && test(*block[static_cast<std::size_t>(hi - 1 - start)], arg)) {
                const auto it = std::partition_point(
                    block.begin() + (lo - start), block.begin() + (hi - start),
                    [&](const std::unique_ptr<TMIDI_Event>& e) { return !test(*e, arg); });
                return start + static_cast<int>(it - block.begin());
            }
            start += size;
            if (start >= to)
                break;
        }
        return to;
    }

    std::vector<Block> blocks_;
    int size_ = 0;
    mutable std::size_t cachedBlock_ = 0;
    mutable int cachedFirst_ = 0;
};

} // namespace pulvex
