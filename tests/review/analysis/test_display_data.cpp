#include "acquisition/analysis/RRIndices.h"
#include "review/analysis/AnalysisColors.h"
#include "review/analysis/HistogramDisplay.h"
#include "review/analysis/IntervalogramDisplay.h"
#include "review/analysis/ScattergramDisplay.h"
#include "review/analysis/FrequencyDisplay.h"
#include "review/analysis/StatisticsTable.h"
#include "shell/lang/LangTables.h"
#include "shell/options/Options.h"
#include "tests/review/analysis/BeatFixtures.h"

#include <gtest/gtest.h>

using namespace pulvex;
using pulvex::testing::BeatsAt;
using pulvex::testing::NineBeats;

namespace {

constexpr uint32_t N = clIntervalNormal;
constexpr uint32_t E = clIntervalExcluded;
constexpr uint32_t Y = clIntervalSuspicious;

// The display separator of the program's windows.
class CommaSeparator : public ::testing::Test {
protected:
    void SetUp() override { DecimalSeparator = u','; }
    void TearDown() override { DecimalSeparator = u'.'; }
};

TRRIndices NineBeatIndices()
{
    const RRList beats = NineBeats();
    TRRIndices ind;
    std::string text;
    CalcRRIndices(beats, ind, text);
    EXPECT_TRUE(text.empty()) << text;
    return ind;
}

} // namespace

// ---- intervalogram ----

struct IntervalogramCase {
    const char* name;
    RRList beats;
    std::vector<uint32_t> colors; // per point
    std::vector<int> yellow;
};

TEST(Intervalogram, ColoursAndSuspiciousMarks)
{
    const IntervalogramCase cases[] = {
        // 1000, 1000, 300: the third differs by 70 %; its colour would go to a fourth point.
        {"short third", BeatsAt({0, 1000, 2000, 2300}), {N, N, N}, {2}},
        // Beat 1 excluded: 1100 is compared with 1000 (10 %), not with 500.
        {"excluded skipped", BeatsAt({0, 1000, 1500, 2600}, {1}), {N, N, E}, {}},
        {"without the exclusion", BeatsAt({0, 1000, 1500, 2600}), {N, N, Y}, {1, 2}},
        // Beat 1 excluded: 1500 is compared with 1000 and is suspicious.
        {"suspicious after an exclusion", BeatsAt({0, 1000, 3000, 4500}, {1}), {N, N, E}, {2}},
        {"exactly 20 % longer", BeatsAt({0, 1000, 2200}), {N, N}, {}},
        {"exactly 20 % shorter", BeatsAt({0, 1000, 1800}), {N, N}, {}},
        {"just over 20 %", BeatsAt({0, 1000, 2201, 3401}), {N, N, Y}, {1}},
        // A zero interval is never compared and resets the reference.
        {"zero interval", BeatsAt({0, 1000, 1000, 1500}), {N, N, N}, {}},
        {"nine beats", NineBeats(), {N, N, N, N, N, N, N, N}, {}},
    };
    for (const IntervalogramCase& c : cases) {
        const TIntervalogramData d = MakeIntervalogram(c.beats);
        std::vector<uint32_t> colors;
        for (const TIntervalogramPoint& p : d.Points)
            colors.push_back(p.Color);
        EXPECT_EQ(colors, c.colors) << c.name;
        EXPECT_EQ(d.YellowBeats, c.yellow) << c.name;
        EXPECT_EQ(d.InvalidRR, !c.yellow.empty()) << c.name;
        EXPECT_EQ(d.AxisMin, 1) << c.name;
        EXPECT_EQ(d.AxisMax, double(c.beats.size())) << c.name;
    }
}

TEST(Intervalogram, PointsLabelsAndRoundedIntervals)
{
    const TIntervalogramData d = MakeIntervalogram(BeatsAt({1000, 1800.5, 2601.5, 3000.25}));
    ASSERT_EQ(d.Points.size(), 3u);
    EXPECT_EQ(d.Points[0].X, 1);
    EXPECT_DOUBLE_EQ(d.Points[0].Y, 800.5);
    EXPECT_EQ(IntervalogramLabel(d.Points[0]),
              QStringLiteral("№ 1\rRR=800 мс")); // 800.5: ties to even
    EXPECT_EQ(IntervalogramLabel(d.Points[1]), QStringLiteral("№ 2\rRR=801 мс"));
    EXPECT_EQ(IntervalogramLabel(d.Points[2]), QStringLiteral("№ 3\rRR=399 мс"));
    EXPECT_EQ(d.RoundedIntervals, (std::vector<int>{800, 801, 399}));
}

TEST(Intervalogram, FewerThanTwoBeatsGiveAnEmptyChart)
{
    for (const RRList& beats : {RRList{}, BeatsAt({1000})}) {
        const TIntervalogramData d = MakeIntervalogram(beats);
        EXPECT_TRUE(d.Points.empty());
        EXPECT_EQ(d.AxisMin, 0);
        EXPECT_EQ(d.AxisMax, 1);
        EXPECT_FALSE(d.InvalidRR);
    }
}

TEST(Intervalogram, FillReplacesTheYellowMarksOfTheBeats)
{
    RRList beats = BeatsAt({0, 1000, 2000, 2300});
    beats[0].IsYellow = true; // left over from an earlier analysis
    const TIntervalogramData d = FillIntervalogram(beats);
    EXPECT_TRUE(d.InvalidRR);
    EXPECT_FALSE(beats[0].IsYellow);
    EXPECT_FALSE(beats[1].IsYellow);
    EXPECT_TRUE(beats[2].IsYellow);
    EXPECT_FALSE(beats[3].IsYellow);
}

TEST(Intervalogram, PointUnderTheMouse)
{
    const TIntervalogramData d = MakeIntervalogram(NineBeats()); // points at 1 … 8
    const std::pair<double, int> cases[] = {{0.4, -1}, {0.5, 0},  {1.2, 0}, {1.5, 1},
                                            {8.49, 7}, {8.5, -1}, {NAN, -1}};
    for (auto [x, index] : cases)
        EXPECT_EQ(IntervalogramPointAt(d, x), index) << x;
}

// ---- scattergram ----

TEST(Scattergram, OutOfRangeIntervalsGoWithTheirNeighbours)
{
    // 0.8, 2.0, 0.8, 0.9, 0.85 s: 2.0 and both neighbours go; X is the later interval.
    const auto points = MakeScattergram(BeatsAt({0, 800, 2800, 3600, 4500, 5350}));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_DOUBLE_EQ(points[0].x(), 0.85);
    EXPECT_DOUBLE_EQ(points[0].y(), 0.9);
}

TEST(Scattergram, RangeBoundariesAndExcludedIntervals)
{
    struct Case {
        const char* name;
        RRList beats;
        size_t points;
    };
    const Case cases[] = {
        {"300 and 1700 ms are kept", BeatsAt({0, 300, 2000, 2800}), 2},
        {"299 ms drops itself and 1700", BeatsAt({0, 299, 1999, 2799, 3599}), 1},
        {"1701 ms drops 800 and 900", BeatsAt({0, 800, 2501, 3401, 4201, 5001}), 1},
        // The interval after an excluded beat is left out before the range check.
        {"excluded 2000 ms", BeatsAt({0, 800, 2800, 3600, 4500}, {1}), 2},
        {"nine beats", NineBeats(), 7},
        {"one interval", BeatsAt({0, 800}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeScattergram(c.beats).size(), c.points) << c.name;
    const auto nine = MakeScattergram(NineBeats());
    EXPECT_DOUBLE_EQ(nine[0].x(), 0.81);
    EXPECT_DOUBLE_EQ(nine[0].y(), 0.8);
}

// ---- spectrum ----

TEST(Spectrum, BandOfAFrequency)
{
    const std::pair<double, TSpectrumBand> cases[] = {
        {0, TSpectrumBand::Gray},     {0.0029, TSpectrumBand::Gray}, {0.003, TSpectrumBand::VLF},
        {0.0399, TSpectrumBand::VLF}, {0.04, TSpectrumBand::LF},     {0.1499, TSpectrumBand::LF},
        {0.15, TSpectrumBand::HF},    {0.3999, TSpectrumBand::HF},   {0.4, TSpectrumBand::Gray},
        {0.5, TSpectrumBand::Gray},
    };
    for (auto [f, band] : cases)
        EXPECT_EQ(SpectrumBandOf(f), band) << f;
    EXPECT_EQ(SpectrumBandColor(TSpectrumBand::VLF), 0xFFBF00u);
    EXPECT_EQ(SpectrumBandColor(TSpectrumBand::LF), 0x0000FFu);
    EXPECT_EQ(SpectrumBandColor(TSpectrumBand::HF), 0x00FF00u);
    EXPECT_EQ(SpectrumBandColor(TSpectrumBand::Gray), 0x808080u);
}

TEST(Spectrum, LeftAxisTop)
{
    struct Case {
        double m1, m2, top;
    };
    const Case cases[] = {
        {5000, 800, 1600}, // a VLF peak shows at most twice the LF/HF maximum
        {5000, 4, 10},     // never below 10
        {1000, 600, 1000}, // a VLF peak below twice LF/HF shows whole
        {100, 800, 800},   {800, 800, 800}, {0, 0, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpectrumAxisMax(c.m1, c.m2), c.top) << c.m1 << " " << c.m2;
}

TEST(Spectrum, BinsColouredByBandInJoinedRuns)
{
    TRRIndices ind;
    ind.SpectrumCount = 60;
    ind.SpectrumStep = 1.0f / 128; // exact, so the band edges fall between bins
    for (int b = 0; b < 60; ++b)
        ind.SpectrumBins[size_t(b)] = float(b);
    ind.SpectrumBins[2] = 5000; // VLF peak
    const TSpectrumData d = MakeSpectrum(ind);
    ASSERT_EQ(d.Points.size(), 60u);
    // Bins: 0 grey; 1-5 VLF (to 0.039 Hz); 6-19 LF (to 0.148); 20-51 HF (to 0.398); 52-59 grey.
    const std::pair<int, uint32_t> colours[] = {{0, clGray},  {1, clVLFBlue}, {5, clVLFBlue},
                                                {6, clRed},   {19, clRed},    {20, clLime},
                                                {51, clLime}, {52, clGray},   {59, clGray}};
    for (auto [b, c] : colours)
        EXPECT_EQ(d.Colors[size_t(b)], c) << b;
    ASSERT_EQ(d.Runs.size(), 5u);
    const size_t runSizes[] = {1, 6, 15, 33, 9}; // each after the first starts at the bin before
    for (size_t r = 0; r < 5; ++r)
        EXPECT_EQ(d.Runs[r].Points.size(), runSizes[r]) << r;
    EXPECT_EQ(d.Runs[2].Points.front(), QPointF(5.0 / 128, 5));
    EXPECT_EQ(d.Runs[2].Color, clRed);
    // m1 = 5000 (VLF peak), m2 = 51 (last HF bin): the axis stops at 102.
    EXPECT_EQ(d.AxisMax, 102);
}

TEST(Spectrum, NoAnalysisGivesNoPoints)
{
    const TSpectrumData d = MakeSpectrum(TRRIndices{});
    EXPECT_TRUE(d.Points.empty());
    EXPECT_TRUE(d.Runs.empty());
    EXPECT_EQ(d.AxisMax, 10);
}

TEST_F(CommaSeparator, PieSlices)
{
    TRRIndices ind;
    ind.HFnu = 45.5f;
    ind.LFnu = 54.5f;
    ind.HF = 300.125f;
    ind.LF = 1234.5f;
    ind.VLF = 0;
    const TSpectrumPies p = MakeSpectrumPies(ind);
    ASSERT_EQ(p.LFHF.size(), 2u);
    ASSERT_EQ(p.Power.size(), 3u);
    EXPECT_EQ(p.LFHF[0].Label, QStringLiteral("HFnu, 45,50%"));
    EXPECT_EQ(p.LFHF[1].Label, QStringLiteral("LFnu, 54,50%"));
    EXPECT_EQ(p.LFHF[0].Color, clLime);
    EXPECT_EQ(p.LFHF[1].Color, clRed);
    EXPECT_EQ(p.Power[0].Label, QStringLiteral("HF, 300,13")); // decimal ties away from zero
    EXPECT_EQ(p.Power[1].Label, QStringLiteral("LF, 1234,50"));
    EXPECT_EQ(p.Power[2].Label, QStringLiteral("VLF, 0,00"));
    EXPECT_EQ(p.Power[2].Color, clVLFBlue);
    EXPECT_DOUBLE_EQ(p.Power[2].Value, 0.00001); // a slice never vanishes from the legend
    EXPECT_DOUBLE_EQ(p.LFHF[0].Value, 45.5);
}

TEST(SpectrumPies, NoPiesBelowTheHFnuFloor)
{
    for (float hfnu : {0.0f, 0.000009f, NAN}) {
        TRRIndices ind;
        ind.HFnu = hfnu;
        ind.LFnu = 100;
        ind.HF = 5;
        const TSpectrumPies p = MakeSpectrumPies(ind);
        EXPECT_TRUE(p.LFHF.empty()) << hfnu;
        EXPECT_TRUE(p.Power.empty()) << hfnu;
    }
    TRRIndices ind;
    ind.HFnu = 0.00002f;
    EXPECT_EQ(MakeSpectrumPies(ind).LFHF.size(), 2u);
}

// ---- histogram and statistics table of the nine beats ----

TEST(Histogram, NineBeatsFillTwoBins)
{
    const std::vector<THistogramBar> bars = MakeHistogram(NineBeatIndices());
    ASSERT_EQ(bars.size(), 28u);
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].From, 300 + 50.0 * double(i));
        EXPECT_EQ(bars[i].To, bars[i].From + 50);
        // 780, 790, 795 in 750 … 800; 800, 805, 810, 810, 820 in 800 … 850.
        const double share = i == 9 ? 0.375 : i == 10 ? 0.625 : 0;
        EXPECT_EQ(bars[i].Height, share) << i;
    }
    EXPECT_TRUE(MakeHistogram(TRRIndices{}).empty());
}

TEST(Histogram, LegendTexts)
{
    const auto legend = HistogramLegend();
    EXPECT_EQ(legend[0].Text, QStringLiteral("Относительная норма "));
    EXPECT_EQ(legend[0].Color, clLime);
    EXPECT_EQ(legend[1].Text, QStringLiteral("Напряжение "));
    EXPECT_EQ(legend[1].Color, clYellow);
    EXPECT_EQ(legend[2].Text, QStringLiteral("Зона риска "));
    EXPECT_EQ(legend[2].Color, clRed);
}

TEST_F(CommaSeparator, StatisticsTableOfNineBeats)
{
    const TRRIndices ind = NineBeatIndices();
    ASSERT_FLOAT_EQ(ind.RRNN, 801.25f);
    const auto rows = MakeStatisticsTable(ind);
    EXPECT_EQ(rows[0].Label, QStringLiteral("RRNN, мс"));
    EXPECT_EQ(rows[0].Value, QStringLiteral("801,3"));
    EXPECT_EQ(rows[1].Label, QStringLiteral("HR, уд./мин."));
    EXPECT_EQ(rows[1].Value, QStringLiteral("75,0")); // 60000 / 801.25 = 74.9 beats a minute
    EXPECT_EQ(rows[2].Label, QStringLiteral("ВР, MxDMn, мс"));
    EXPECT_EQ(rows[3].Label, QStringLiteral("AMo, %"));
    EXPECT_EQ(rows[3].Value, QStringLiteral("62,5")); // 5 of 8 in the fullest bin
    EXPECT_EQ(rows[4].Label, QStringLiteral("ИН, у.е."));
}

TEST_F(CommaSeparator, StatisticsTableNumberFormats)
{
    TRRIndices ind;
    ind.MxDMn = 0.5f;    // up to 1: three decimals
    ind.AMo = 1.0f;      // exactly 1 still takes three
    ind.IN = 0.0000001f; // below a millionth shows as 0
    const auto rows = MakeStatisticsTable(ind);
    EXPECT_EQ(rows[2].Value, QStringLiteral("0,500"));
    EXPECT_EQ(rows[3].Value, QStringLiteral("1,000"));
    EXPECT_EQ(rows[4].Value, QStringLiteral("0"));
}

TEST(StatisticsTable, HintsOfTheShippedTables)
{
    InitLanguage(QStringLiteral(PULVEX_APP_DIR "/"));
    for (int id = 0; id < 5; ++id)
        EXPECT_FALSE(StatisticsTableHint(id).isEmpty()) << id;
    EXPECT_TRUE(StatisticsTableHint(-1).isEmpty());
    EXPECT_TRUE(StatisticsTableHint(5).isEmpty());
    FinalizeLanguage();
}
