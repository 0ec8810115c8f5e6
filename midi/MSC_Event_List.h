#pragma once
// The container's event list: owned events by index, kept in blocks so that an
// insertion in the middle of a long song moves a block, not the whole list
// (merging a file's tracks inserts everywhere).
#include "midi/MSC_Definitions.h"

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

private:
    using Block = std::vector<std::unique_ptr<TMIDI_Event>>;
    static constexpr std::size_t MaxBlock = 1024;

    // The block holding the index and the index of its first event; remembered,
    // so walking the list event by event costs a step each.
    std::size_t locate(int index, int& first) const;

    std::vector<Block> blocks_;
    int size_ = 0;
    mutable std::size_t cachedBlock_ = 0;
    mutable int cachedFirst_ = 0;
};

} // namespace pulvex
