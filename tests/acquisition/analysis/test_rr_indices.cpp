#include "acquisition/analysis/RRIndices.h"
#include "acquisition/analysis/RROptions.h"
#include "acquisition/analysis/RRFrequencyPower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

using namespace pulvex;

namespace {

// Beats whose successive intervals are `intervals`; beats listed in `bad` are marked.
RRList MakeBeats(const std::vector<float>& intervals, std::set<int> bad = {})
{
    RRList list;
    float t = 1000;
    list.push_back({t});
    for (float rr : intervals) {
        t += rr;
        list.push_back({t});
    }
    for (int b : bad)
        list[b].IsBad = true;
    return list;
}

class RRIndicesTest : public testing::Test {
protected:
    void TearDown() override
    {
        RR_Bad_Min = 0.3f;
        RR_Bad_Max = 1.7f;
    }
};

TEST_F(RRIndicesTest, WorkedSeriesByHand)
{
    // 8 intervals: too few for any of them to lie 3 SD from the mean.
    const RRList list = MakeBeats({800, 850, 900, 820, 780, 1000, 760, 950});
    TRRIndices res;
    std::string text = "old";
    CalcRRIndices(list, res, text);
    ASSERT_EQ(text, "");

    EXPECT_EQ(res.Count, 8);
    EXPECT_FLOAT_EQ(res.RRNN, 857.5f); // 6860 / 8
    // Deviations −57.5 −7.5 42.5 −37.5 −77.5 142.5 −97.5 92.5: squares sum to 50950.
    const double sdnn = std::sqrt(50950.0 / 8);
    EXPECT_FLOAT_EQ(res.SDNN, float(sdnn));
    EXPECT_EQ(res.HR, 70); // 69.97
    EXPECT_EQ(res.RRMin, 760.0f);
    EXPECT_EQ(res.RRMax, 1000.0f);
    EXPECT_EQ(res.MxDMn, 240.0f);
    EXPECT_FLOAT_EQ(res.MxRMn, 1000.0f / 760.0f);
    EXPECT_FLOAT_EQ(res.CV, float(sdnn / 857.5 * 100));

    // Bins: 780, 760 -> 9; 800, 820 -> 10; 850 -> 11; 900 -> 12; 950 -> 13; 1000 -> 14.
    const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 1, 1, 1, 1};
    for (int b = 0; b < 28; ++b)
        EXPECT_EQ(res.HistogramCounts[b], b < 15 ? expected[b] : 0) << b;
    EXPECT_EQ(res.Mo, 775.0f) << "bins 9 and 10 tie: the lower one wins";
    EXPECT_FLOAT_EQ(res.AMo, 25.0f);

    EXPECT_FLOAT_EQ(res.IN, float(25e6 / (2 * 240 * 775.0)));
    EXPECT_FLOAT_EQ(res.INMoMinus2SD, float(25e6 / (2 * 240 * (775.0 - 2 * sdnn))));
    EXPECT_FLOAT_EQ(res.INMoPlus2SD, float(25e6 / (2 * 240 * (775.0 + 2 * sdnn))));
    EXPECT_FLOAT_EQ(res.IVR, float(25000.0 / 240));
    EXPECT_FLOAT_EQ(res.VPR, float(1e6 / (775.0 * 240)));
    EXPECT_FLOAT_EQ(res.PAPR, float(25000.0 / 775));
    // Successive differences 50 50 −80 −40 220 −240 190: squares sum to 155100.
    EXPECT_FLOAT_EQ(res.RMSSD, float(std::sqrt(155100.0 / 7)));

    EXPECT_EQ(res.SpectrumCount, 512);
    EXPECT_FLOAT_EQ(res.SpectrumStep, float(1000.0 / (1024 * 857.5)));
    EXPECT_NEAR(res.TP, res.HF + res.LF + res.VLF, 1e-3 * res.TP);
    EXPECT_GT(res.TP, 0.0f);
}

TEST_F(RRIndicesTest, MinusTwoSDModeIsAtLeast250)
{
    // Mode 325 (bin 0) with a wide spread: Mo − 2 SDNN is far below 250.
    RR_Bad_Min = 0.25f;
    const RRList list = MakeBeats({320, 330, 340, 900, 1200, 1500});
    TRRIndices res;
    std::string text;
    CalcRRIndices(list, res, text);
    ASSERT_EQ(text, "");
    ASSERT_EQ(res.Mo, 325.0f);
    EXPECT_FLOAT_EQ(res.INMoMinus2SD, res.AMo * 1e6f / (2 * res.MxDMn * 250));
}

struct RejectCase {
    const char* name;
    std::vector<float> intervals;
    std::set<int> badBeats;
    int count;
    float rrnn; // 0 for the error
};

TEST_F(RRIndicesTest, IntervalsAndRangeRejection)
{
    const RejectCase cases[] = {
        {"three beats", {800, 810}, {}, 2, 0},
        {"no beats", {}, {}, 0, 0},
        {"bad beat drops the interval it starts", {800, 900, 1000, 700, 900}, {2}, 4, 825},
        {"2500 ms drops its neighbours", {800, 810, 820, 2500, 830, 840, 850}, {}, 4, 825},
        {"first interval too short", {250, 800, 810, 820, 830}, {}, 3, 820},
        {"2500 ms last interval", {800, 810, 820, 830, 2500}, {}, 3, 810},
        {"2500 ms last interval, last beat bad", {800, 810, 820, 830, 2500}, {5}, 3, 810},
        {"range leaves too few", {800, 2500, 810, 820}, {}, 1, 0},
        {"limits are inclusive", {300, 1700, 1000, 1000}, {}, 4, 1000},
        {"equal beat times", {800, 0, 810, 820, 830, 840}, {}, 3, 830},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRRIndices res;
        res.HR = 123;
        std::string text;
        CalcRRIndices(MakeBeats(c.intervals, c.badBeats), res, text);
        EXPECT_EQ(res.Count, c.count);
        if (c.rrnn == 0) {
            EXPECT_EQ(text, "Error=Маленькая выборка");
            EXPECT_EQ(res.HR, 123) << "fields after the error keep what the caller held";
        } else {
            EXPECT_EQ(text, "");
            EXPECT_FLOAT_EQ(res.RRNN, c.rrnn);
        }
    }
}

TEST_F(RRIndicesTest, RegularSeriesIsAnalysed)
{
    // Replayed and synthetic data: every interval the same, SDNN 0.
    const RRList list = MakeBeats(std::vector<float>(20, 800));
    TRRIndices res;
    std::string text;
    CalcRRIndices(list, res, text);
    ASSERT_EQ(text, "");
    EXPECT_EQ(res.Count, 20);
    EXPECT_EQ(res.RRNN, 800.0f);
    EXPECT_EQ(res.SDNN, 0.0f);
    EXPECT_EQ(res.HR, 75);
    EXPECT_EQ(res.MxDMn, 1.0f);
    EXPECT_EQ(res.Mo, 825.0f);
    EXPECT_EQ(res.AMo, 100.0f);
    EXPECT_EQ(res.RMSSD, 0.0f);
    // No variability, no power; the ratios fall back instead of dividing by zero.
    EXPECT_EQ(res.TP, 0.0f);
    EXPECT_EQ(res.LFnu, 0.0f);
    EXPECT_EQ(res.HFPercent, 0.0f);
    EXPECT_EQ(res.LF_HF, 0.0f);
    EXPECT_EQ(res.IC, 1.0f);
}

TEST_F(RRIndicesTest, ThreeSigmaRejection)
{
    std::vector<float> rr(20, 800);
    rr.insert(rr.begin() + 10, 1200); // 4.5 SD from the mean of 819
    TRRIndices res;
    std::string text;
    CalcRRIndices(MakeBeats(rr), res, text);
    ASSERT_EQ(text, "");
    EXPECT_EQ(res.Count, 20);
    EXPECT_EQ(res.RRNN, 800.0f);
    EXPECT_EQ(res.SDNN, 0.0f);
    EXPECT_EQ(res.RRMax, 800.0f);
}

TEST_F(RRIndicesTest, HistogramEdges)
{
    RR_Bad_Min = 0.25f;
    RR_Bad_Max = 1.8f;
    const RRList list = MakeBeats({299, 800, 1650, 1700, 1750, 800});
    TRRIndices res;
    std::string text;
    CalcRRIndices(list, res, text);
    ASSERT_EQ(text, "");
    EXPECT_EQ(res.Count, 6);
    EXPECT_EQ(res.HistogramCounts[0], 1);  // 299: (−1) div 50 is 0
    EXPECT_EQ(res.HistogramCounts[10], 2); // 800
    EXPECT_EQ(res.HistogramCounts[27], 2); // 1650 and 1700
    int total = 0;
    for (int c : res.HistogramCounts)
        total += c;
    EXPECT_EQ(total, 5) << "1750 lies beyond the last bin";
    EXPECT_EQ(res.Mo, 825.0f) << "bins 10 and 27 tie: the lower one wins";
    EXPECT_FLOAT_EQ(res.AMo, 200.0f / 6);
}

TEST_F(RRIndicesTest, OnePercentRanks)
{
    // Intervals 700, 702, … in a scrambled order; k = Round(count / 100), ties to even.
    const struct {
        int count;
        int k;
    } cases[] = {{49, 0}, {50, 0}, {100, 1}, {150, 2}, {250, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<float> rr(c.count);
        for (int i = 0; i < c.count; ++i)
            rr[(i * 37) % c.count] = float(700 + 2 * i);
        TRRIndices res;
        std::string text;
        CalcRRIndices(MakeBeats(rr), res, text);
        ASSERT_EQ(text, "");
        ASSERT_EQ(res.Count, c.count);
        EXPECT_EQ(res.RRMin, float(700 + 2 * c.k));
        EXPECT_EQ(res.RRMax, float(700 + 2 * (c.count - 1 - c.k)));
    }
}

TEST(RRBands, BinRangesAtMeanOf1000)
{
    const struct {
        int bin;
        char band; // 'V', 'L', 'H' or '-'
    } cases[] = {{3, '-'},   {4, 'V'},   {40, 'V'},  {41, 'L'}, {153, 'L'},
                 {154, 'H'}, {409, 'H'}, {410, '-'}, {0, '-'},  {511, '-'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bin);
        TRRIndices res;
        res.SpectrumStep = float(1000.0 / (1024 * 1000.0));
        res.SpectrumBins[c.bin] = 6;
        CalcRRBands(res, 2);
        EXPECT_EQ(res.VLF, c.band == 'V' ? 3.0f : 0.0f);
        EXPECT_EQ(res.LF, c.band == 'L' ? 3.0f : 0.0f);
        EXPECT_EQ(res.HF, c.band == 'H' ? 3.0f : 0.0f);
    }
}

TEST(RRBands, SharesAndGuards)
{
    TRRIndices res;
    res.SpectrumStep = float(1.0 / 1024);
    res.SpectrumBins[20] = 100; // VLF
    res.SpectrumBins[100] = 300; // LF
    res.SpectrumBins[300] = 100; // HF
    CalcRRBands(res, 1);
    EXPECT_EQ(res.TP, 500.0f);
    EXPECT_FLOAT_EQ(res.VLFPercent, 20.0f);
    EXPECT_FLOAT_EQ(res.LFPercent, 60.0f);
    EXPECT_FLOAT_EQ(res.HFPercent, 20.0f);
    EXPECT_FLOAT_EQ(res.LFnu, 75.0f);
    EXPECT_FLOAT_EQ(res.HFnu, 25.0f);
    EXPECT_FLOAT_EQ(res.LF_HF, 3.0f);
    EXPECT_FLOAT_EQ(res.IC, 4.0f);

    TRRIndices vlfOnly;
    vlfOnly.SpectrumStep = float(1.0 / 1024);
    vlfOnly.SpectrumBins[20] = 100;
    CalcRRBands(vlfOnly, 1);
    EXPECT_EQ(vlfOnly.LFnu, 0.0f);
    EXPECT_EQ(vlfOnly.HFnu, 0.0f);
    EXPECT_EQ(vlfOnly.LF_HF, 0.0f);
    EXPECT_EQ(vlfOnly.IC, 0.0f);
    EXPECT_EQ(vlfOnly.VLFPercent, 100.0f);
}

} // namespace
