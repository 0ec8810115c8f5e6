#include "plots/LiveSeriesBuffer.h"
#include "plots/MinMaxPyramid.h"
#include "plots/SeriesReduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace pulvex;

namespace {

// Irregular, sometimes repeated times: the reduction must not assume a fixed rate.
std::vector<float> RandomSeries(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-1000, 1000);
    std::uniform_int_distribution<int> gap(0, 3);
    std::vector<float> pairs(2 * n);
    double t = 0;
    for (size_t i = 0; i < n; ++i) {
        t += gap(rng) * 0.001;
        pairs[2 * i] = float(t);
        pairs[2 * i + 1] = value(rng);
    }
    return pairs;
}

MinMax BruteRange(const std::vector<float>& pairs, size_t a, size_t b)
{
    MinMax m;
    for (size_t i = a; i < b; ++i)
        m.add(pairs[2 * i + 1]);
    return m;
}

} // namespace

TEST(MinMaxPyramid, QueryEqualsBruteForceOnRandomRanges)
{
    const size_t n = 100003; // not a multiple of any block size
    const std::vector<float> pairs = RandomSeries(n, 7);
    MinMaxPyramid pyr;
    pyr.build(pairs.data(), n);
    std::mt19937 rng(11);
    std::uniform_int_distribution<size_t> pos(0, n);
    std::vector<std::pair<size_t, size_t>> ranges = {
        {0, n}, {0, 1}, {n - 1, n}, {15, 17}, {16, 32}, {16, 16 * 4 * 4}, {1, n - 1}, {n - 5, n + 10}};
    for (int k = 0; k < 2000; ++k) {
        size_t a = pos(rng), b = pos(rng);
        ranges.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (auto [a, b] : ranges) {
        const MinMax got = pyr.query(a, b), want = BruteRange(pairs, a, std::min(b, n));
        ASSERT_EQ(got.empty(), want.empty()) << a << ".." << b;
        if (!want.empty()) {
            ASSERT_EQ(got.min, want.min) << a << ".." << b;
            ASSERT_EQ(got.max, want.max) << a << ".." << b;
        }
    }
}

// A signal file's records sit at any byte offset after its header: the summary and
// the column reduction read them there, in place.
TEST(MinMaxPyramid, ReadsRecordsAtAnyByteOffset)
{
    const size_t n = 5003;
    const std::vector<float> pairs = RandomSeries(n, 5);
    for (size_t offset : {1, 2, 3, 5}) {
        std::vector<unsigned char> bytes(offset + pairs.size() * sizeof(float));
        std::memcpy(bytes.data() + offset, pairs.data(), pairs.size() * sizeof(float));
        const void* records = bytes.data() + offset;
        MinMaxPyramid pyr;
        pyr.build(records, n);
        for (auto [a, b] : {std::pair<size_t, size_t>{0, n}, {7, 4000}, {64, 128}, {n - 3, n}}) {
            const MinMax got = pyr.query(a, b), want = BruteRange(pairs, a, b);
            EXPECT_EQ(got.min, want.min) << offset << ": " << a << ".." << b;
            EXPECT_EQ(got.max, want.max) << offset << ": " << a << ".." << b;
        }
        const SeriesView s{records, n};
        EXPECT_EQ(s.time(n - 1), double(pairs[2 * n - 2]));
        std::vector<ColumnSpan> out, raw;
        ReduceToColumns(s, &pyr, 0, s.time(n - 1), 50, out);
        ReduceToColumns(SeriesView{pairs.data(), n}, nullptr, 0, s.time(n - 1), 50, raw);
        ASSERT_EQ(out.size(), raw.size());
        for (size_t c = 0; c < out.size(); ++c) {
            EXPECT_EQ(out[c].first, raw[c].first);
            EXPECT_EQ(out[c].range.min, raw[c].range.min);
            EXPECT_EQ(out[c].range.max, raw[c].range.max);
        }
    }
}

// Past about an hour of samples the first level is filled by several threads; the
// seams between their runs of blocks must not show.
TEST(MinMaxPyramid, ALongSeriesSummarisedInPartsEqualsBruteForce)
{
    const size_t n = 5'000'017;
    const std::vector<float> pairs = RandomSeries(n, 13);
    MinMaxPyramid pyr;
    pyr.build(pairs.data(), n);
    std::mt19937 rng(17);
    std::uniform_int_distribution<size_t> pos(0, n);
    std::vector<std::pair<size_t, size_t>> ranges = {{0, n}, {n / 4 - 100, n / 4 + 100},
                                                     {n / 2 - 1, n / 2 + 1}, {n - 70, n}};
    for (int k = 0; k < 40; ++k) {
        const size_t a = pos(rng), b = pos(rng);
        ranges.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (auto [a, b] : ranges) {
        const MinMax got = pyr.query(a, b), want = BruteRange(pairs, a, b);
        ASSERT_EQ(got.min, want.min) << a << ".." << b;
        ASSERT_EQ(got.max, want.max) << a << ".." << b;
    }
}

TEST(MinMaxPyramid, SkipsNaNValues)
{
    std::vector<float> pairs;
    for (int i = 0; i < 40; ++i) {
        pairs.push_back(float(i));
        pairs.push_back(i % 16 == 0 ? NAN : float(i));
    }
    MinMaxPyramid pyr;
    pyr.build(pairs.data(), 40);
    const MinMax all = pyr.query(0, 40);
    EXPECT_EQ(all.min, 1.0f);
    EXPECT_EQ(all.max, 39.0f);
    EXPECT_TRUE(pyr.query(16, 17).empty());
    // The times seen in the same pass: their range, and no NaN among them.
    EXPECT_EQ(pyr.timeRange().min, 0.0f);
    EXPECT_EQ(pyr.timeRange().max, 39.0f);
    EXPECT_FALSE(pyr.timeNaN());
}

// A damaged time anywhere, in a whole block or in the tail, in a short or a long
// series (read by several threads), shows in the summary's times.
TEST(MinMaxPyramid, NotesTheTimesRangeAndANaNTime)
{
    for (size_t n : {size_t(100), size_t(4'200'007)}) {
        std::vector<float> pairs = RandomSeries(n, 23);
        MinMaxPyramid pyr;
        pyr.build(pairs.data(), n);
        EXPECT_FALSE(pyr.timeNaN());
        EXPECT_EQ(pyr.timeRange().min, pairs[0]);
        EXPECT_EQ(pyr.timeRange().max, pairs[2 * n - 2]);
        for (size_t at : {size_t(1), n / 2 + 3, n - 1}) {
            std::vector<float> damaged = pairs;
            damaged[2 * at] = NAN;
            pyr.build(damaged.data(), n);
            EXPECT_TRUE(pyr.timeNaN()) << n << " at " << at;
            damaged[2 * at] = 1e9f;
            pyr.build(damaged.data(), n);
            EXPECT_FALSE(pyr.timeNaN());
            EXPECT_EQ(pyr.timeRange().max, 1e9f) << n << " at " << at;
        }
    }
}

// Column spans and ranges from the pyramid equal a brute-force assignment of every
// record to its column, at several zooms and offsets, inside and outside the data.
TEST(ReduceToColumns, EqualsBruteForce)
{
    const size_t n = 6007;
    const std::vector<float> pairs = RandomSeries(n, 3);
    const SeriesView s{pairs.data(), n};
    MinMaxPyramid pyr;
    pyr.build(pairs.data(), n);
    const double span = s.time(n - 1);
    struct Case {
        double start, width;
        int columns;
    };
    const Case cases[] = {
        {0, span, 100},           {0, span, 7},          {span / 3, span / 50, 300},
        {-1, span + 2, 64},       {span * 0.9, 0.02, 40}, {span * 0.5, 0.003, 200},
        {span + 1, 5, 30},        {-10, 5, 30},           {s.time(100), s.time(200) - s.time(100), 1},
    };
    std::vector<ColumnSpan> out, outRaw;
    for (const Case& c : cases) {
        ReduceToColumns(s, &pyr, c.start, c.width, c.columns, out);
        ReduceToColumns(s, nullptr, c.start, c.width, c.columns, outRaw);
        ASSERT_EQ(out.size(), size_t(c.columns));
        const double step = c.width / c.columns;
        std::vector<MinMax> want(size_t(c.columns));
        for (size_t i = 0; i < n; ++i) {
            const double t = s.time(i);
            for (int col = 0; col < c.columns; ++col) {
                const double lo = col == 0 ? c.start : c.start + col * step;
                if (t >= lo && t < c.start + (col + 1) * step) {
                    want[size_t(col)].add(s.value(i));
                    break;
                }
            }
        }
        for (int col = 0; col < c.columns; ++col) {
            const MinMax& g = out[size_t(col)].range;
            const MinMax& w = want[size_t(col)];
            ASSERT_EQ(g.empty(), w.empty()) << "start " << c.start << " col " << col;
            if (!w.empty()) {
                ASSERT_EQ(g.min, w.min) << "start " << c.start << " col " << col;
                ASSERT_EQ(g.max, w.max);
            }
            ASSERT_EQ(outRaw[size_t(col)].range.min, g.min);
            ASSERT_EQ(outRaw[size_t(col)].first, out[size_t(col)].first);
            ASSERT_EQ(outRaw[size_t(col)].last, out[size_t(col)].last);
        }
    }
}

TEST(ReduceToColumns, EmptyAndSinglePoint)
{
    std::vector<ColumnSpan> out;
    ReduceToColumns(SeriesView{}, nullptr, 0, 10, 20, out);
    ASSERT_EQ(out.size(), 20u);
    for (const ColumnSpan& c : out)
        EXPECT_TRUE(c.range.empty());

    const float one[] = {2.5f, 42.0f};
    MinMaxPyramid pyr;
    pyr.build(one, 1);
    ReduceToColumns(SeriesView{one, 1}, &pyr, 0, 10, 10, out);
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(out[size_t(c)].range.empty(), c != 2) << c;
    EXPECT_EQ(out[2].range.max, 42.0f);

    ReduceToColumns(SeriesView{one, 1}, &pyr, 0, 0, 10, out); // zero width
    for (const ColumnSpan& c : out)
        EXPECT_TRUE(c.range.empty());
}

TEST(VisibleRecordRange, IncludesOneRecordBeyondEachEdge)
{
    const float pairs[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    const SeriesView s{pairs, 5};
    size_t a, b;
    VisibleRecordRange(s, 1.5, 1.0, a, b); // window holds t = 2 only
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 4u);
    VisibleRecordRange(s, 10, 1, a, b); // past the end: the last record draws nothing alone
    EXPECT_EQ(a, 4u);
    EXPECT_EQ(b, 5u);
    VisibleRecordRange(s, -5, 1, a, b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
}

TEST(LiveSeriesBuffer, KeepsOneWindowAndTheRecordBeforeIt)
{
    LiveSeriesBuffer buf(64);
    for (int i = 0; i < 100000; ++i) {
        buf.append(i * 0.001, float(i));
        if (i % 100 == 99)
            buf.dropBefore(i * 0.001 - 0.5); // a scrolling window of 0.5 s
    }
    EXPECT_LE(buf.size(), 602u);
    EXPECT_GE(buf.size(), 500u);
    const SeriesView v = buf.view();
    EXPECT_LT(v.time(0), 99.999 - 0.5);
    EXPECT_GE(v.time(1), 99.999 - 0.5 - 1e-6);
    EXPECT_FLOAT_EQ(v.value(v.count - 1), 99999.0f);

    buf.dropBefore(1e9); // the sweep moved past everything: only the newest stays
    EXPECT_EQ(buf.size(), 1u);
    buf.clear();
    EXPECT_TRUE(buf.empty());
}
