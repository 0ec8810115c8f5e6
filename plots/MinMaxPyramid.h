#pragma once
// Multi-resolution min/max summary of a (time, value) series, so that a paint
// of any zoom level touches a few thousand entries instead of the whole record.
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace pulvex {

struct MinMax {
    float min = std::numeric_limits<float>::infinity();
    float max = -std::numeric_limits<float>::infinity();

    // NaN values fail both comparisons and are skipped, so a gap in the file
    // never poisons a whole column.
    void add(float v)
    {
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
    void add(const MinMax& o)
    {
        if (o.min < min)
            min = o.min;
        if (o.max > max)
            max = o.max;
    }
    bool empty() const { return !(min <= max); }
};

class MinMaxPyramid {
public:
    static constexpr size_t kBaseBlock = 64; // samples per entry of the first level
    static constexpr size_t kFanOut = 4;     // entries of one level per entry of the next

    // pairs: count records of two floats (time, value) at any byte offset (a mapped
    // file); only values are summarised. One pass over the records; the array is read,
    // never copied, and must outlive the pyramid's use.
    void build(const void* pairs, size_t count);
    void clear();

    // Min and max of the values of records [first, last); empty for an empty range.
    MinMax query(size_t first, size_t last) const;

    // The times of all records, seen in the same pass: their range (NaN skipped), and
    // whether any was NaN. A reader can judge a file's times without a pass of its own.
    MinMax timeRange() const { return m_times; }
    bool timeNaN() const { return m_timeNaN; }

    size_t count() const { return m_count; }
    size_t levelCount() const { return m_levels.size(); }
    size_t memoryBytes() const;

private:
    float time(size_t i) const
    {
        float f;
        std::memcpy(&f, m_pairs + 8 * i, sizeof f);
        return f;
    }
    float value(size_t i) const
    {
        float f;
        std::memcpy(&f, m_pairs + 8 * i + 4, sizeof f);
        return f;
    }

    const unsigned char* m_pairs = nullptr;
    size_t m_count = 0;
    std::vector<std::vector<MinMax>> m_levels; // m_levels[0] has blocks of kBaseBlock
    MinMax m_times;
    bool m_timeNaN = false;
};

} // namespace pulvex
