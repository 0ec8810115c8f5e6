// R-peak detectors: the threshold detector's boundaries, the adaptive detector's rules, and
// both behind the ECG device's filter chain on synthetic ECG with known beats.
#include "DeviceChain.h"
#include "PhysioNetRecords.h"
#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// At 1000 Hz the slope window has 20 entries. A block of 40 samples at c followed by zeros
// makes the slope measure climb by c/20 to c (sample 20), then fall by c/20 per sample back
// to 0 (sample 40): exact values, so the comparisons' boundaries can be hit exactly.
struct PlateauRun {
    int trueCount = 0;
    int firstTrueIndexInBlock = -1;
    float value = 0;
};

PlateauRun RunPlateaus(float threshold, float c = 140, int blocks = 3, int blockLength = 500)
{
    TPulseFinder pf(1000, 0.08f);
    pf.ECGThreshold = threshold;
    PlateauRun r;
    int i = 0;
    for (int b = 0; b < blocks; ++b) {
        for (int k = 0; k < blockLength; ++k, ++i) {
            if (pf.Put(k < 40 ? c : 0, static_cast<float>(i))) {
                if (r.trueCount++ == 0)
                    r.firstTrueIndexInBlock = k;
                r.value = pf.ECGValue;
            }
        }
    }
    return r;
}

} // namespace

TEST(PulseFinder, SlopeThresholdBoundaries)
{
    struct Case {
        float threshold;
        int reports;  // peaks reported in 3 blocks (the first only sets the reference)
        int endIndex; // sample of the block at which the peak is taken
    } cases[] = {
        {140, 0, -1},    // the measure reaches exactly the threshold: never raised
        {139.5f, 2, 26}, // raised; 0.7 x 139.5 = 97.65, first crossed by 91 at sample 27
        {101, 2, 29},    // 0.7 x 101 = 70.7: 70 at sample 30 ends the peak
        {100, 2, 30},    // 70 equals 0.7 x 100 and does not end it; 63 at sample 31 does
        {99, 2, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        const PlateauRun r = RunPlateaus(c.threshold);
        EXPECT_EQ(r.trueCount, c.reports);
        EXPECT_EQ(r.firstTrueIndexInBlock, c.endIndex);
        if (c.reports) {
            EXPECT_EQ(r.value, 140);
        }
    }
}

TEST(PulseFinder, FirstIntervalIsBetweenTheFirstTwoPeaks)
{
    // Triangular peaks every 800 ms, tops at 800, 1600 and 2400 ms after Reset.
    TPulseFinder pf(1000, 0.08f);
    std::vector<std::pair<float, float>> reports;
    for (int i = 0; i < 3000; ++i) {
        const int k = (i + 20) % 800;
        const float v =
            i < 700 ? 0.0f : (k <= 20 ? 50.0f * k : (k <= 40 ? 50.0f * (40 - k) : 0.0f));
        if (pf.Put(v, static_cast<float>(i)))
            reports.emplace_back(pf.PulseTime, pf.PulseValue);
    }
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, 1600);
    EXPECT_EQ(reports[0].second, 800);
    EXPECT_EQ(reports[1].first, 2400);
    EXPECT_EQ(reports[1].second, 800);
}

TEST(PulseFinder, RefractoryTimeCountsFromThePeak)
{
    // Peaks 300 ms apart: with a skip time of 400 ms every second one falls in the refractory time.
    for (float skip : {250.0f, 400.0f}) {
        SCOPED_TRACE(skip);
        TPulseFinder pf(1000, 0.08f);
        pf.ECGSkipTime = skip;
        std::vector<float> intervals;
        for (int i = 0; i < 3000; ++i) {
            const int k = (i + 200) % 300; // first top at 120 ms, once the buffer has filled
            const float v = k <= 20 ? 50.0f * k : (k <= 40 ? 50.0f * (40 - k) : 0.0f);
            if (pf.Put(v, static_cast<float>(i)))
                intervals.push_back(pf.PulseValue);
        }
        ASSERT_FALSE(intervals.empty());
        for (float rr : intervals)
            EXPECT_EQ(rr, skip < 300 ? 300 : 600);
    }
}

TEST(PulseFinder, EachDetectorOwnsItsBufferLength)
{
    // Two detectors at different rates and lengths: each keeps its own, and feeding the
    // longer-lived one after the other's Setup stays inside its own buffer.
    TPulseFinder a(1024, 0.08f);
    TPulseFinder b(360, 0.5f);
    EXPECT_EQ(a.BufLen(), 82);
    EXPECT_EQ(b.BufLen(), 180);
    b.Setup(100, 0.01f);
    EXPECT_EQ(a.BufLen(), 82);
    EXPECT_EQ(b.BufLen(), 1);
    for (int i = 0; i < 5000; ++i) {
        a.Put(static_cast<float>(i % 97), static_cast<float>(i));
        b.Put(static_cast<float>(i % 97), static_cast<float>(i));
    }
    TPulseFinder tiny(1, 0.001f);
    EXPECT_EQ(tiny.BufLen(), 1);
    EXPECT_FALSE(tiny.Put(1, 0));
}

TEST(PulseFinder2, RefusesBeatsCloserThanMinRRTime)
{
    // Four beats adapt the threshold; then one 250 ms after an accepted beat.
    const std::vector<double> beats = {0.5, 1.3, 2.1, 2.9, 3.7, 3.95, 4.5, 5.3};
    const std::vector<float> ecg = SyntheticEcg(1000, 6, beats);
    TPulseFinder2 pf(1000);
    std::vector<std::pair<float, float>> found;
    for (size_t i = 0; i < ecg.size(); ++i)
        if (pf.Put(ecg[i], static_cast<float>(i), nullptr) && i > 3000)
            found.emplace_back(pf.R_Time, pf.RR_Value);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], std::make_pair(3700.0f, 800.0f));
    EXPECT_EQ(found[1], std::make_pair(4500.0f, 800.0f)) << "measured from the last accepted beat";
    EXPECT_EQ(found[2], std::make_pair(5300.0f, 800.0f));
}

TEST(PulseFinder2, FirstBeatAfterResetIsOnlyTheReference)
{
    TPulseFinder2 pf(1000);
    const std::vector<float> ecg = SyntheticEcg(1000, 4, {0.5, 1.3, 2.1, 2.9});
    // Warm the threshold up, so that the first P wave does not count, then start over.
    for (size_t i = 0; i < ecg.size(); ++i)
        pf.Put(ecg[i], static_cast<float>(i), nullptr);
    pf.Reset();
    std::vector<std::pair<float, float>> found;
    for (size_t i = 0; i < ecg.size(); ++i)
        if (pf.Put(ecg[i], static_cast<float>(i), nullptr))
            found.emplace_back(pf.R_Time, pf.RR_Value);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], std::make_pair(1300.0f, 800.0f)) << "not 1300 measured from time 0";
}

TEST(PulseFinder2, SamplesAtMinusOneOrLowerGiveNoBeat)
{
    // Inverted complexes on a baseline: the R peak is sought only among samples above -1.
    const std::vector<double> beats = BeatTimes(0.5, 10, {0.8});
    struct Case {
        double top; // highest sample of the signal
        bool beats;
    } cases[] = {{-1.0, false}, {-50, false}, {-0.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        EcgOptions o;
        o.inverted = true;
        std::vector<float> ecg = SyntheticEcg(1000, 10, beats, o);
        float top = -1e30f;
        for (float v : ecg)
            top = std::max(top, v);
        for (float& v : ecg)
            v = static_cast<float>(v - top + c.top);
        TPulseFinder2 pf(1000);
        int n = 0;
        for (size_t i = 0; i < ecg.size(); ++i)
            n += pf.Put(ecg[i], static_cast<float>(i), nullptr);
        EXPECT_EQ(n > 0, c.beats) << n;
    }
}

TEST(PulseFinder2, ResetKeepsTheAdaptedThreshold)
{
    const std::vector<float> ecg = SyntheticEcg(1000, 5, BeatTimes(0.5, 5, {0.8}));
    TPulseFinder2 pf(1000);
    EXPECT_EQ(pf.Thr1, 1);
    for (size_t i = 0; i < ecg.size(); ++i)
        pf.Put(ecg[i], static_cast<float>(i), nullptr);
    const float adapted = pf.Thr1;
    EXPECT_GT(adapted, 1000);
    pf.Reset();
    EXPECT_EQ(pf.Thr1, adapted);
    EXPECT_EQ(pf.R_Time, -1);
}

TEST(PulseFinder2, ThresholdDecayFindsWeakBeatsButNeverNoise)
{
    // After a strong recording the detector is Reset (the threshold is kept) and fed either a
    // recording ten times weaker, whose beats the decaying threshold must reach, or 10 s of
    // clean beats and then electrodes off: noise only, a share of the R wave, never a beat.
    struct Row {
        const char* name;
        double weakR;      // µV R wave of the recording after Reset (strong one: 1200)
        double noiseShare; // leads off after 10 s: noise sd as a share of the R wave, or 0
    } rows[] = {{"weaker recording", 120, 0},
                {"leads off, noise 0.2 %", 1200, 0.002},
                {"leads off, noise 1 %", 1200, 0.01},
                {"leads off, noise 3 %", 1200, 0.03}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TPulseFinder2 pf(1000);
        const std::vector<float> strong = SyntheticEcg(1000, 5, BeatTimes(0.5, 5, {0.8}));
        for (size_t i = 0; i < strong.size(); ++i)
            pf.Put(strong[i], static_cast<float>(i), nullptr);
        pf.Reset();
        const double lossTime = r.noiseShare > 0 ? 10 : 60;
        EcgOptions o;
        o.rWaveUv = r.weakR;
        const std::vector<double> beats = BeatTimes(0.5, lossTime - 0.3, {0.8});
        std::vector<float> ecg = SyntheticEcg(1000, 60, beats, o);
        std::mt19937 gen(5);
        std::normal_distribution<double> noise(0, r.weakR * r.noiseShare);
        for (size_t i = static_cast<size_t>(lossTime * 1000); i < ecg.size(); ++i)
            ecg[i] = static_cast<float>(noise(gen));
        std::vector<float> found;
        for (size_t i = 0; i < ecg.size(); ++i)
            if (pf.Put(ecg[i], static_cast<float>(i), nullptr))
                found.push_back(pf.R_Time);
        ASSERT_FALSE(found.empty()) << "locked out";
        const size_t missedBefore = static_cast<size_t>(std::count_if(
            beats.begin(), beats.end(), [&](double b) { return b * 1000 < found.front() - 1; }));
        if (r.noiseShare == 0) {
            std::printf(
                "after a 10x stronger recording the first weak beat is reported at %.1f s\n",
                found.front() / 1000);
            EXPECT_LT(found.front(), 10000);
        }
        // From the first reported beat on every beat is found, and nothing after the loss.
        EXPECT_EQ(found.size(), beats.size() - missedBefore);
        EXPECT_LT(found.back(), lossTime * 1000);
    }
}

namespace {

struct ChainResult {
    std::vector<float> times, intervals;
};

// The user sets the threshold between the T and R waves' measures: 400 for these 1.2 mV beats.
// A new chain, or `reuse` as it stands (to run a second recording through it).
ChainResult RunChain(const std::vector<float>& ecg, float rate, bool manual, float thresh = 400,
                     EcgDeviceChain* reuse = nullptr)
{
    EcgDeviceChain own(rate);
    EcgDeviceChain& chain = reuse ? *reuse : own;
    chain.IsManual = manual;
    chain.PFM.ECGThreshold = thresh;
    chain.PFM.ECGSkipTime = 400;
    ChainResult r;
    for (size_t i = 0; i < ecg.size(); ++i) {
        const Beat b = chain.Put(ecg[i], static_cast<float>(i / static_cast<double>(rate) * 1000));
        if (b.found) {
            r.times.push_back(b.time);
            r.intervals.push_back(b.rr);
        }
    }
    return r;
}

// After the start-up transient of the filters (the first 2 s), every beat is found once,
// within 40 ms (the chain delays the R peak a little), with its interval within 10 ms of the
// true one, and nothing else is reported.
void ExpectBeats(const ChainResult& r, const std::vector<double>& beats, double from = 2.0,
                 double timeTolerance = 40, double intervalTolerance = 10)
{
    std::vector<float> times, intervals;
    for (size_t j = 0; j < r.times.size(); ++j)
        if (r.times[j] >= from * 1000 - timeTolerance) {
            times.push_back(r.times[j]);
            intervals.push_back(r.intervals[j]);
        }
    size_t j = 0;
    size_t expected = 0;
    for (size_t k = 1; k < beats.size(); ++k) {
        if (beats[k] < from)
            continue;
        ++expected;
        const double t = beats[k] * 1000;
        while (j < times.size() && times[j] < t - timeTolerance)
            ++j;
        if (j < times.size() && std::fabs(times[j] - t) <= timeTolerance)
            EXPECT_NEAR(intervals[j], (beats[k] - beats[k - 1]) * 1000, intervalTolerance)
                << "beat at " << t;
        else
            ADD_FAILURE() << "beat at " << t << " ms not found";
    }
    EXPECT_EQ(times.size(), expected) << "false or missing beats";
}

} // namespace

TEST(EcgDeviceChain, FindsEveryBeatAtEveryRate)
{
    const std::vector<double> beats = BeatTimes(0.7, 30, {0.8, 0.76, 0.9, 0.62, 1.1, 0.85});
    EcgOptions o;
    o.baselineWanderUv = 300;
    o.mainsUv = 200;
    o.noiseUv = 30;
    o.offsetUv = 150;
    for (float rate : {360.0f, 500.0f, 512.0f, 1000.0f, 1024.0f}) {
        SCOPED_TRACE(rate);
        const std::vector<float> ecg = SyntheticEcg(rate, 30, beats, o);
        {
            SCOPED_TRACE("adaptive");
            ExpectBeats(RunChain(ecg, rate, false), beats);
        }
        {
            SCOPED_TRACE("threshold");
            ExpectBeats(RunChain(ecg, rate, true), beats);
        }
    }
}

TEST(EcgDeviceChain, InvertedEcgStillGivesEveryInterval)
{
    const std::vector<double> beats = BeatTimes(0.7, 20, {0.8, 0.7, 0.95});
    EcgOptions o;
    o.inverted = true;
    o.mainsUv = 100;
    // The R peak is then the largest positive sample near the complex (an inverted S wave).
    ExpectBeats(RunChain(SyntheticEcg(1024, 20, beats, o), 1024, false), beats, 2.0, 60, 15);
}

TEST(EcgDeviceChain, DetectionRecoversAfterAnArtefact)
{
    // A 20 ms, 10 mV spike (an electrode pop) between two beats raises the adaptive threshold far
    // above the beats; detection must come back within a few seconds.
    const std::vector<double> beats = BeatTimes(0.7, 40, {0.8});
    EcgOptions o;
    o.artefactTime = 10.7;
    o.artefactUv = 10000;
    const ChainResult r = RunChain(SyntheticEcg(1024, 40, beats, o), 1024, false);
    float firstAfter = -1;
    for (float t : r.times)
        if (t > 10800) {
            firstAfter = t;
            break;
        }
    ASSERT_GT(firstAfter, 0) << "no beat after the artefact";
    std::printf("artefact at 10.7 s: next beat reported at %.2f s\n", firstAfter / 1000);
    EXPECT_LT(firstAfter, 10700 + 8000);
    int after = 0;
    for (float t : r.times)
        after += t >= firstAfter;
    int expected = 0;
    for (double b : beats)
        expected += b * 1000 >= firstAfter - 40;
    EXPECT_EQ(after, expected) << "every beat after recovery";
}

TEST(EcgDeviceChain, FirstIntervalAfterResetStartsAtTheFirstBeat)
{
    // A quiet start: the filters start from rest, so an electrode offset makes their output
    // step like a QRS in the first tens of ms, and they settle while baseline wander and the
    // P wave come before the first QRS. Every beat the detector takes, the reference of the
    // first interval included, must be a real QRS, and the first one the first QRS (not time
    // 0, the step or a P wave), or the first interval of the seance comes out too long. A
    // fresh detector and one after Reset (a device re-open, with the learnt threshold kept)
    // alike.
    for (double first : {0.25, 0.35, 0.5}) {
        const std::vector<double> beats = BeatTimes(first, 6, {0.8, 0.85, 0.75});
        for (float rate : {360.0f, 512.0f, 1024.0f}) {
            for (double offset : {0.0, 400.0, -400.0}) {
                for (double wander : {0.0, 300.0}) {
                    SCOPED_TRACE(testing::Message()
                                 << "first QRS at " << first * 1000 << " ms, " << rate
                                 << " Hz, offset " << offset << ", wander " << wander);
                    EcgOptions o;
                    o.offsetUv = offset;
                    o.baselineWanderUv = wander;
                    o.noiseUv = 10;
                    const std::vector<float> ecg = SyntheticEcg(rate, 6, beats, o);
                    EcgDeviceChain chain(rate);
                    for (int run = 0; run < 2; ++run) {
                        SCOPED_TRACE(run == 0 ? "new detector" : "after Reset");
                        chain.filters.Reset();
                        chain.PF.Reset();
                        std::vector<float> taken; // each beat time the detector held
                        std::vector<Beat> reported;
                        for (size_t i = 0; i < ecg.size() && reported.size() < 2; ++i) {
                            const Beat b =
                                chain.Put(ecg[i], static_cast<float>(i / double(rate) * 1000));
                            if (chain.PF.Prev_R_Time != -1 &&
                                (taken.empty() || taken.back() != chain.PF.Prev_R_Time))
                                taken.push_back(chain.PF.Prev_R_Time);
                            if (b.found)
                                reported.push_back(b);
                        }
                        ASSERT_EQ(reported.size(), 2u);
                        ASSERT_FALSE(taken.empty());
                        EXPECT_NEAR(taken.front(), first * 1000, 20) << "the first beat taken";
                        for (size_t k = 0; k < 2; ++k) {
                            EXPECT_NEAR(reported[k].time, beats[k + 1] * 1000, 20) << k;
                            EXPECT_NEAR(reported[k].rr, (beats[k + 1] - beats[k]) * 1000, 10) << k;
                        }
                    }
                }
            }
        }
    }
}

TEST(EcgDeviceChain, WideVentricularBeatsAreFound)
{
    // Frequent wide premature ventricular beats (120-160 ms, slow flanks: their detection peak is
    // a fifth to a tenth of a normal beat's) in bigeminy and couplets; a missed one would merge
    // two intervals into one long one.
    const char* pattern = "NNNNNVNVNVNVNVNVNNNNVVNNNVVN";
    const size_t period = std::strlen(pattern);
    std::vector<double> beats;
    EcgOptions o;
    o.noiseUv = 20;
    o.baselineWanderUv = 100;
    o.mainsUv = 50;
    for (double t = 0.6; t < 120;) {
        const size_t k = beats.size();
        const bool ventricular = pattern[k % period] == 'V';
        beats.push_back(t);
        o.ventricularWidth.push_back(ventricular ? 0.12 + 0.01 * static_cast<double>(k % 5) : 0);
        const bool nextVentricular = pattern[(k + 1) % period] == 'V';
        t += nextVentricular ? (ventricular ? 0.45 : 0.5) : (ventricular ? 1.1 : 0.8);
    }
    // The first beat only sets the reference for the first interval.
    std::vector<double> reference;
    for (size_t k = 1; k < beats.size(); ++k)
        reference.push_back(beats[k] * 1000);
    for (float rate : {360.0f, 1024.0f}) {
        SCOPED_TRACE(rate);
        const ChainResult r = RunChain(SyntheticEcg(rate, 120, beats, o), rate, false);
        const MatchScore s =
            MatchBeats(reference, std::vector<double>(r.times.begin(), r.times.end()), 100);
        std::printf("wide ventricular beats at %.0f Hz: Se %.4f  +P %.4f  (TP %d, FN %d, FP %d)\n",
                    rate, s.Sensitivity(), s.PositivePredictivity(), s.truePositives,
                    s.falseNegatives, s.falsePositives);
        EXPECT_GE(s.Sensitivity(), 0.99);
        EXPECT_GE(s.PositivePredictivity(), 0.99);
    }
}

TEST(DetectorSizes, FollowTheRateAndNeverVanish)
{
    EXPECT_EQ(TPulseFinder(512, 0.08f).BufLen(), 41);
    EXPECT_EQ(TPulseFinder(1024, 0.08f).BufLen(), 82);
    const TPPGFinder ppg(1000);
    EXPECT_EQ(ppg.BufLength(), 2000);
    EXPECT_EQ(ppg.cSlopeOffset, 120);
    EXPECT_EQ(ppg.cThreshOffset, 200);
    // Rates far below any device: every ring keeps at least one entry, so Put stays in bounds
    // (the sanitizer builds check that).
    for (float rate : {0.0f, 1.0f, 3.0f, -5.0f, std::nanf("")}) {
        SCOPED_TRACE(rate);
        TPulseFinder a(rate, 0.08f);
        TPulseFinder2 b(rate);
        TPPGFinder c(rate);
        EXPECT_GE(a.BufLen(), 1);
        EXPECT_GE(c.BufLength(), 1);
        EXPECT_GE(c.cSlopeOffset, 1);
        for (int i = 0; i < 50; ++i) {
            const float v = static_cast<float>((i * 37) % 11) * 100;
            a.Put(v, static_cast<float>(i));
            b.Put(v, static_cast<float>(i), nullptr);
            c.Put(v, static_cast<float>(i));
        }
    }
}
