#include "plots/MinMaxPyramid.h"

#include <algorithm>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pulvex {

void MinMaxPyramid::clear()
{
    m_pairs = nullptr;
    m_count = 0;
    m_levels.clear();
    m_times = {};
    m_timeNaN = false;
}

namespace {

constexpr size_t kParallelRecords = 4'000'000;
constexpr size_t kMaxThreads = 4;

// The times seen by one reader of the records: their range and whether one was NaN.
struct TimesSeen {
    MinMax range;
    bool nan = false;
    void add(const TimesSeen& o)
    {
        range.add(o.range);
        nan = nan || o.nan;
    }
};

// Min and max of the values of kBaseBlock whole records; their times go to `times`.
// NaN values lose every comparison and so never replace a bound (MINPS/MAXPS keep
// the second operand then).
MinMax BlockRange(const unsigned char* p, TimesSeen& times)
{
    constexpr size_t n = MinMaxPyramid::kBaseBlock;
#if defined(__SSE2__)
    // Four floats a load: two records, (time, value, time, value).
    __m128 mn = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 mx = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    __m128 nan = _mm_setzero_ps();
    for (size_t k = 0; k < n * 8; k += 16) {
        const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(p + k));
        mn = _mm_min_ps(v, mn);
        mx = _mm_max_ps(v, mx);
        nan = _mm_or_ps(nan, _mm_cmpunord_ps(v, v));
    }
    alignas(16) float lo[4], hi[4];
    _mm_store_ps(lo, mn);
    _mm_store_ps(hi, mx);
    times.range.add(MinMax{lo[0], hi[0]});
    times.range.add(MinMax{lo[2], hi[2]});
    times.nan = times.nan || (_mm_movemask_ps(nan) & 0b0101) != 0;
    MinMax m;
    m.add(MinMax{lo[1], hi[1]});
    m.add(MinMax{lo[3], hi[3]});
    return m;
#else
    MinMax m;
    for (size_t k = 0; k < n; ++k) {
        float t, v;
        std::memcpy(&t, p + 8 * k, sizeof t);
        std::memcpy(&v, p + 8 * k + 4, sizeof v);
        times.range.add(t);
        times.nan = times.nan || t != t;
        m.add(v);
    }
    return m;
#endif
}

} // namespace

void MinMaxPyramid::build(const void* pairs, size_t count)
{
    clear();
    if (!pairs || count == 0)
        return;
    m_pairs = static_cast<const unsigned char*>(pairs);
    m_count = count;

    // The first level straight from the records: the only pass over the whole array.
    const size_t n1 = (count + kBaseBlock - 1) / kBaseBlock;
    std::vector<MinMax> level(n1);
    const size_t full = count / kBaseBlock;
    // A day of samples is most of a gigabyte to read: a few cores read it sooner.
    // Each thread fills its own run of blocks and notes the times it saw.
    const size_t threads =
        full * kBaseBlock < kParallelRecords
            ? 1
            : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
    std::vector<TimesSeen> seen(threads + 1);
    auto blocks = [&](size_t from, size_t to, TimesSeen* times) {
        TimesSeen local; // kept apart from the other threads' until the end
        for (size_t b = from; b < to; ++b)
            level[b] = BlockRange(m_pairs + 8 * b * kBaseBlock, local);
        *times = local;
    };
    {
        std::vector<std::jthread> helpers;
        const size_t share = (full + threads - 1) / threads;
        for (size_t t = 1; t < threads; ++t)
            helpers.emplace_back(blocks, std::min(full, t * share),
                                 std::min(full, (t + 1) * share), &seen[t]);
        blocks(0, std::min(full, share), &seen[0]);
    }
    if (full < n1) {
        MinMax m;
        TimesSeen& tail = seen[threads];
        for (size_t i = full * kBaseBlock; i < count; ++i) {
            const float t = time(i);
            tail.range.add(t);
            tail.nan = tail.nan || t != t;
            m.add(value(i));
        }
        level[full] = m;
    }
    TimesSeen all;
    for (const TimesSeen& t : seen)
        all.add(t);
    m_times = all.range;
    m_timeNaN = all.nan;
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
