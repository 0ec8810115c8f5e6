#include "acquisition/analysis/RRIndices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace pulvex;

namespace {

struct Tone {
    double amplitude; // ms
    double frequency; // Hz
};

// Beats whose interval follows 1000 + Σ A sin(2π f t) at the beat time t.
RRList ToneBeats(std::initializer_list<Tone> tones, double seconds)
{
    RRList list;
    double t = 0;
    while (t < seconds * 1000) {
        list.push_back({float(t)});
        double rr = 1000;
        for (const Tone& tone : tones)
            rr += tone.amplitude * std::sin(2 * std::numbers::pi * tone.frequency * t / 1000);
        t += rr;
    }
    return list;
}

TRRIndices Analyse(const RRList& list)
{
    TRRIndices res;
    std::string text;
    CalcRRIndices(list, res, text);
    EXPECT_EQ(text, "");
    return res;
}

// A sine of amplitude A carries A²/2 of power, all in the band that holds it.
TEST(RRSpectrum, SineInLF)
{
    const TRRIndices res = Analyse(ToneBeats({{50, 0.10}}, 300));
    EXPECT_NEAR(res.LF, 1250.0, 0.02 * 1250);
    EXPECT_LT(res.VLF, 0.01 * 1250);
    EXPECT_LT(res.HF, 0.01 * 1250);
    EXPECT_GT(res.LFnu, 99.0f);
}

TEST(RRSpectrum, SineInHF)
{
    const TRRIndices res = Analyse(ToneBeats({{30, 0.25}}, 300));
    EXPECT_NEAR(res.HF, 450.0, 0.02 * 450);
    EXPECT_LT(res.VLF, 0.01 * 450);
    EXPECT_LT(res.LF, 0.01 * 450);
}

TEST(RRSpectrum, TwoTonesRatio)
{
    const TRRIndices res = Analyse(ToneBeats({{40, 0.10}, {25, 0.25}}, 300));
    EXPECT_NEAR(res.LF_HF, (40.0 / 25) * (40.0 / 25), 0.03 * 2.56);
}

TEST(RRSpectrum, LongSeriesStaysWithinTheTransform)
{
    // 3000 intervals: the last segment would run past the 1024 points.
    const TRRIndices res = Analyse(ToneBeats({{40, 0.10}, {25, 0.25}}, 3000));
    ASSERT_GT(res.Count, 2900);
    EXPECT_NEAR(res.LF_HF, 2.56, 0.03 * 2.56);
    EXPECT_LT(res.VLF, 0.01 * res.TP);
}

// The last segment of a long series is cut to the transform's length; its mean must come from
// the points it keeps, or the leftover offset shows up as a huge power next to 0 Hz.
TEST(RRSpectrum, CutSegmentRemovesItsOwnMean)
{
    const TRRIndices res = Analyse(ToneBeats({{40, 0.10}}, 3000));
    ASSERT_GT(res.Count, 1536);
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(res.SpectrumBins[k], 0.01f * res.TP) << k;
}

// Past 1025 intervals the segments differ in length; each is weighed by its own
// scale, so the absolute power of a long series is as right as a short one's.
TEST(RRSpectrum, LongSeriesKeepsAbsolutePower)
{
    for (double seconds : {1200.0, 1500.0, 3000.0}) {
        const TRRIndices res = Analyse(ToneBeats({{50, 0.10}}, seconds));
        EXPECT_NEAR(res.LF, 1250.0, 0.03 * 1250) << seconds;
    }
}

} // namespace
