#include "plots/MinMaxPyramid.h"

#include <algorithm>

namespace pulvex {

void MinMaxPyramid::clear()
{
    m_pairs = nullptr;
    m_count = 0;
    m_levels.clear();
}

void MinMaxPyramid::build(const float* pairs, size_t count)
{
    clear();
    if (!pairs || count == 0)
        return;
    m_pairs = pairs;
    m_count = count;

    // First level straight from the records: the only pass over the whole array.
    const size_t n1 = (count + kBaseBlock - 1) / kBaseBlock;
    std::vector<MinMax> level(n1);
    const size_t full = count / kBaseBlock;
    for (size_t b = 0; b < full; ++b) {
        const float* p = pairs + 2 * b * kBaseBlock + 1;
        float mn = p[0], mx = p[0];
        for (size_t k = 1; k < kBaseBlock; ++k) {
            const float v = p[2 * k];
            mn = v < mn ? v : mn;
            mx = v > mx ? v : mx;
        }
        // A NaN in the first slot survives the loop above; start over the slow way.
        if (!(mn <= mx)) {
            MinMax m;
            for (size_t k = 0; k < kBaseBlock; ++k)
                m.add(p[2 * k]);
            level[b] = m;
        } else {
            level[b] = {mn, mx};
        }
    }
    if (full < n1) {
        MinMax m;
        for (size_t i = full * kBaseBlock; i < count; ++i)
            m.add(value(i));
        level[full] = m;
    }
    m_levels.push_back(std::move(level));

    while (m_levels.back().size() > 1) {
        const std::vector<MinMax>& prev = m_levels.back();
        std::vector<MinMax> next((prev.size() + kFanOut - 1) / kFanOut);
        for (size_t i = 0; i < prev.size(); ++i)
            next[i / kFanOut].add(prev[i]);
        m_levels.push_back(std::move(next));
    }
}

MinMax MinMaxPyramid::query(size_t first, size_t last) const
{
    MinMax r;
    last = std::min(last, m_count);
    if (first >= last)
        return r;
    // Raw records up to the first block boundary on each side.
    size_t lo = first, hi = last;
    while (lo < hi && lo % kBaseBlock != 0)
        r.add(value(lo++));
    while (hi > lo && hi % kBaseBlock != 0)
        r.add(value(--hi));
    if (lo >= hi)
        return r;
    // Whole blocks: climb while the ends line up with the next level's blocks.
    // Only full blocks are ever used, since hi never passes the last full block.
    size_t l = lo / kBaseBlock, h = hi / kBaseBlock;
    for (size_t level = 0; l < h; ++level) {
        const std::vector<MinMax>& lv = m_levels[level];
        if (level + 1 == m_levels.size()) {
            for (size_t i = l; i < h; ++i)
                r.add(lv[i]);
            break;
        }
        while (l < h && l % kFanOut != 0)
            r.add(lv[l++]);
        while (h > l && h % kFanOut != 0)
            r.add(lv[--h]);
        l /= kFanOut;
        h /= kFanOut;
    }
    return r;
}

size_t MinMaxPyramid::memoryBytes() const
{
    size_t n = 0;
    for (const auto& lv : m_levels)
        n += lv.size() * sizeof(MinMax);
    return n;
}

} // namespace pulvex
