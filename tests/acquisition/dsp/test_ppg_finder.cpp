// Pulse-wave detector: filling, the 300 ms rule, the arming floor, the skip after a pulse, and
// the oximeter's chain on synthetic plethysmograms with known systolic peaks.
#include "DeviceChain.h"
#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Narrow pulses without a dicrotic wave, each peak marked so its sample is the highest.
PpgOptions Sharp()
{
    PpgOptions o;
    o.riseWidth = 0.03;
    o.fallWidth = 0.05;
    o.dicrotic = 0;
    o.peakMark = 5;
    return o;
}

struct Pulse {
    size_t index; // sample at which Put reported it
    float time;   // ms
    float interval;
};

std::vector<Pulse> Feed(TPPGFinder& pf, const std::vector<float>& x, float rate = 1000)
{
    std::vector<Pulse> found;
    for (size_t i = 0; i < x.size(); ++i) {
        const float before = pf.PrevPulseWaveTime;
        if (pf.Put(x[i], static_cast<float>(i * 1000.0 / rate)))
            found.push_back({i, pf.FoundPulse().T, pf.FoundPulse().T - before});
    }
    return found;
}

} // namespace

TEST(PPGFinder, ThreeHundredMillisecondRule)
{
    struct Case {
        double gap; // s between the second and first pulse after the ring has filled
        bool reported;
    } cases[] = {{0.299, false}, {0.300, false}, {0.301, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        // 1.5 s falls in the filling time and is ignored; 2.5 s is only the reference.
        const double second = 2.5 + c.gap;
        TPPGFinder pf(1000);
        const auto found =
            Feed(pf, SyntheticPpg(1000, 5, {1.5, 2.5, second, second + 0.8}, Sharp()));
        std::vector<float> times;
        for (const Pulse& p : found) {
            EXPECT_GE(p.index, 2000u);
            times.push_back(p.time);
        }
        if (c.reported) {
            ASSERT_EQ(found.size(), 2u);
            EXPECT_FLOAT_EQ(found[0].interval, static_cast<float>(c.gap * 1000));
        } else {
            ASSERT_EQ(found.size(), 1u);
        }
        // Reported or not, the second pulse is the reference of the third.
        EXPECT_FLOAT_EQ(found.back().time, static_cast<float>((second + 0.8) * 1000));
        EXPECT_FLOAT_EQ(found.back().interval, 800);
    }
}

TEST(PPGFinder, NothingDuringTheFirstTwoSeconds)
{
    TPPGFinder pf(1000);
    EXPECT_EQ(pf.BufLength(), 2000);
    const auto found = Feed(pf, SyntheticPpg(1000, 4, BeatTimes(0.2, 4, {0.45}), Sharp()));
    ASSERT_FALSE(found.empty());
    EXPECT_GT(found.front().index, 2000u);
    // Reset starts the filling over.
    pf.Reset();
    const auto again = Feed(pf, SyntheticPpg(1000, 1.99, BeatTimes(0.2, 2, {0.45}), Sharp()));
    EXPECT_TRUE(again.empty());
}

TEST(PPGFinder, RiseOfTenOrLessNeverArms)
{
    struct Case {
        double amplitude;
        bool pulses;
    } cases[] = {{8, false}, {40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amplitude);
        PpgOptions o = Sharp();
        o.amplitude = c.amplitude;
        o.peakMark = 0;
        TPPGFinder pf(1000);
        EXPECT_EQ(!Feed(pf, SyntheticPpg(1000, 8, BeatTimes(2.5, 8, {0.8}), o)).empty(), c.pulses);
    }
}

TEST(PPGFinder, SkipsThreeHundredMillisecondsAfterAPulse)
{
    // The wave at 3.55 s rises while the detector skips after the pulse at 3.3 s, so it is
    // neither reported nor the reference of the next.
    TPPGFinder pf(1000);
    const auto found = Feed(pf, SyntheticPpg(1000, 5, {2.5, 3.3, 3.55, 4.1}, Sharp()));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_FLOAT_EQ(found[0].time, 3300);
    EXPECT_FLOAT_EQ(found[1].time, 4100);
    EXPECT_FLOAT_EQ(found[1].interval, 800);
}

TEST(PPGFinder, OximeterChainFindsEveryPulse)
{
    const std::vector<double> peaks = BeatTimes(0.4, 30, {0.8, 0.72, 0.95, 0.66, 1.2, 0.85});
    PpgOptions o;
    o.noise = 3;
    for (float rate : {360.0f, 500.0f, 512.0f, 1000.0f, 1024.0f}) {
        SCOPED_TRACE(rate);
        PpgDeviceChain chain(rate);
        const std::vector<float> x = SyntheticPpg(rate, 30, peaks, o);
        std::vector<float> times;
        for (size_t i = 0; i < x.size(); ++i)
            if (chain.Put(x[i], static_cast<float>(i * 1000.0 / rate)))
                times.push_back(chain.PF.FoundPulse().T);
        // Every peak after the filling time and the reference pulse, found once; the chain's
        // filters delay the peak by a few ms.
        std::vector<double> expected;
        for (double p : peaks)
            if (p > 2.0)
                expected.push_back(p * 1000);
        expected.erase(expected.begin());
        // Noise may move a peak by a sample: intervals within two samples, at least 5 ms.
        const double tolerance = std::max(5.0, 2 * 1000.0 / rate + 0.01);
        ASSERT_EQ(times.size(), expected.size());
        for (size_t k = 0; k < times.size(); ++k) {
            EXPECT_NEAR(times[k], expected[k], 25);
            if (k > 0) {
                EXPECT_NEAR(times[k] - times[k - 1], expected[k] - expected[k - 1], tolerance);
            }
        }
    }
}
