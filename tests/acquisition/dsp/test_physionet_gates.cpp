// Outside checks on real recordings nobody here made: MIT-BIH record 100 (annotated beats)
// and Challenge record a103l (ECG with a finger PPG).
#include "DeviceChain.h"
#include "PhysioNetRecords.h"
#include "common/Requirements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace pulvex;
using namespace pulvex::test;

namespace {

constexpr double Tolerance = 150; // ms

struct Record100 {
    std::vector<float> mlii, v5; // µV
    std::vector<double> beatsMs;
    bool ok = false;
};

const Record100& LoadRecord100()
{
    static Record100 r = [] {
        Record100 rec;
        std::vector<std::vector<int>> sig;
        std::vector<int64_t> ann;
        const std::string dir = PhysioNetDir();
        if (!ReadFormat212(dir + "/100.dat", 2, sig) || !ReadBeatAnnotations(dir + "/100.atr", ann))
            return rec;
        // Gain 200 adu/mV, baseline 1024: one unit is 5 µV.
        for (int v : sig[0])
            rec.mlii.push_back(static_cast<float>((v - 1024) * 5));
        for (int v : sig[1])
            rec.v5.push_back(static_cast<float>((v - 1024) * 5));
        for (int64_t s : ann)
            rec.beatsMs.push_back(s * 1000.0 / 360);
        rec.ok = true;
        return rec;
    }();
    return r;
}

MatchScore RunEcg(const std::vector<float>& x, float rate, bool manual, float thresh, float skip,
                  const std::vector<double>& reference)
{
    EcgDeviceChain chain(rate);
    chain.IsManual = manual;
    chain.PFM.ECGThreshold = thresh;
    chain.PFM.ECGSkipTime = skip;
    std::vector<double> found;
    for (size_t i = 0; i < x.size(); ++i) {
        const float t = static_cast<float>(static_cast<double>(i) / rate * 1000);
        const Beat b = chain.Put(x[i], t);
        if (b.found)
            found.push_back(b.time);
    }
    return MatchBeats(reference, found, Tolerance);
}

std::string MissingRecord(const char* name)
{
    return std::string(name) + " not found in " + PhysioNetDir() +
           " (the shared data folder beside the repository, or PULVEX_SHARED_DATA_DIR)";
}

void Print(const char* what, const MatchScore& s)
{
    std::printf("%s: Se %.4f  +P %.4f  (TP %d, FN %d, FP %d)\n", what, s.Sensitivity(),
                s.PositivePredictivity(), s.truePositives, s.falseNegatives, s.falsePositives);
}

} // namespace

TEST(PhysioNetGates, Record100AdaptiveDetector)
{
    const Record100& r = LoadRecord100();
    PULVEX_REQUIRE(r.ok, MissingRecord("record 100"));
    // Both leads, at the record's rate and at the device's: the figures the detector reached
    // before it learnt wide beats (MLII: one beat missed, V5: up to eight), and no false beat.
    struct Lead {
        const char* name;
        const std::vector<float>* x;
        int missed;
    } leads[] = {{"MLII", &r.mlii, 1}, {"V5", &r.v5, 8}};
    for (const Lead& lead : leads) {
        for (float rate : {360.0f, 1024.0f}) {
            SCOPED_TRACE(testing::Message() << lead.name << " at " << rate << " Hz");
            const std::vector<float> x = rate == 360 ? *lead.x : Resample(*lead.x, 360, rate);
            const MatchScore s = RunEcg(x, rate, false, 0, 0, r.beatsMs);
            Print((std::string("record 100 ") + lead.name + ", adaptive detector at " +
                   std::to_string(static_cast<int>(rate)) + " Hz")
                      .c_str(),
                  s);
            EXPECT_LE(s.falseNegatives, lead.missed);
            EXPECT_EQ(s.falsePositives, 0);
        }
    }
}

TEST(PhysioNetGates, Record100FirstTwoIntervals)
{
    // The recording starts 214 ms before its first beat and off the zero line: that beat must be
    // the reference of the first interval, as at every device open.
    const Record100& r = LoadRecord100();
    PULVEX_REQUIRE(r.ok, MissingRecord("record 100"));
    const std::vector<float> start(r.mlii.begin(), r.mlii.begin() + 5 * 360);
    for (float rate : {360.0f, 1024.0f}) {
        SCOPED_TRACE(rate);
        const std::vector<float> x = rate == 360 ? start : Resample(start, 360, rate);
        EcgDeviceChain chain(rate);
        std::vector<Beat> found;
        for (size_t i = 0; i < x.size() && found.size() < 2; ++i) {
            const Beat b =
                chain.Put(x[i], static_cast<float>(static_cast<double>(i) / rate * 1000));
            if (b.found)
                found.push_back(b);
        }
        ASSERT_EQ(found.size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(found[k].time, r.beatsMs[k + 1], 40) << k;
            EXPECT_NEAR(found[k].rr, r.beatsMs[k + 1] - r.beatsMs[k], 15) << k;
        }
    }
}

TEST(PhysioNetGates, A103lFirstIntervalIsARealOne)
{
    // Lead V starts 0.9 mV off the zero line with a small first QRS 170 ms in: the filters'
    // settling must not be taken for its R peak, or the first interval comes out 110 ms long.
    // The rhythm is steady, so the first interval matches the second.
    std::vector<std::vector<int>> sig;
    PULVEX_REQUIRE(ReadFormat16(PhysioNetDir() + "/a103l.mat", 24, 3, sig), MissingRecord("a103l"));
    const double gain[] = {7247, 10520}; // adu/mV of leads II and V
    for (size_t lead = 0; lead < 2; ++lead) {
        std::vector<float> start;
        for (size_t i = 0; i < 3 * 250; ++i)
            start.push_back(static_cast<float>(sig[lead][i] * 1000.0 / gain[lead]));
        for (float rate : {250.0f, 1024.0f}) {
            SCOPED_TRACE(testing::Message() << "lead " << lead << " at " << rate << " Hz");
            const std::vector<float> x = rate == 250 ? start : Resample(start, 250, rate);
            EcgDeviceChain chain(rate);
            std::vector<float> rr;
            for (size_t i = 0; i < x.size() && rr.size() < 2; ++i)
                if (const Beat b =
                        chain.Put(x[i], static_cast<float>(static_cast<double>(i) / rate * 1000));
                    b.found)
                    rr.push_back(b.rr);
            ASSERT_EQ(rr.size(), 2u);
            EXPECT_NEAR(rr[0], rr[1], 15);
        }
    }
}

TEST(PhysioNetGates, Record100ThresholdDetector)
{
    const Record100& r = LoadRecord100();
    PULVEX_REQUIRE(r.ok, MissingRecord("record 100"));
    const MatchScore s = RunEcg(r.mlii, 360, true, 200, 400, r.beatsMs);
    Print("record 100, threshold detector (200, 400 ms) at 360 Hz", s);
    EXPECT_GE(s.Sensitivity(), 0.99);
    EXPECT_GE(s.PositivePredictivity(), 0.99);

    const MatchScore s1024 = RunEcg(Resample(r.mlii, 360, 1024), 1024, true, 200, 400, r.beatsMs);
    Print("record 100, threshold detector resampled to 1024 Hz", s1024);
    EXPECT_GE(s1024.Sensitivity(), 0.99);
    EXPECT_GE(s1024.PositivePredictivity(), 0.99);
}

TEST(PhysioNetGates, A103lPulseIntervalsFollowEcg)
{
    std::vector<std::vector<int>> sig;
    PULVEX_REQUIRE(ReadFormat16(PhysioNetDir() + "/a103l.mat", 24, 3, sig), MissingRecord("a103l"));
    // First 150 s at 250 Hz, brought to the oximeter's 1000 Hz. ECG II: 7247 adu/mV; the
    // plethysmogram is scaled by 1/4 into the range of the oximeter's 12-bit samples.
    const size_t n = 150 * 250;
    ASSERT_GE(sig[0].size(), n);
    std::vector<float> ecg, ppg;
    for (size_t i = 0; i < n; ++i) {
        ecg.push_back(static_cast<float>(sig[0][i] * 1000.0 / 7247));
        ppg.push_back(static_cast<float>(sig[2][i] / 4.0));
    }
    const float rate = 1000;
    ecg = Resample(ecg, 250, rate);
    ppg = Resample(ppg, 250, rate);

    EcgDeviceChain ecgChain(rate);
    PpgDeviceChain ppgChain(rate);
    std::vector<double> rTimes, pulseTimes;
    for (size_t i = 0; i < ecg.size(); ++i) {
        const float t = static_cast<float>(i); // ms at 1000 Hz
        if (ecgChain.Put(ecg[i], t).found)
            rTimes.push_back(ecgChain.PF.R_Time);
        if (ppgChain.Put(ppg[i], t))
            pulseTimes.push_back(ppgChain.PF.FoundPulse().T);
    }
    // Each pulse belongs to the last R peak before it within the transit time; an interval
    // counts only when its two pulses belong to consecutive R peaks, so a missed or doubled
    // pulse shows.
    auto beatBefore = [&](double p) -> long {
        for (size_t j = rTimes.size(); j-- > 0;)
            if (rTimes[j] <= p)
                return p - rTimes[j] <= 600 ? static_cast<long>(j) : -1;
        return -1;
    };
    int within = 0, total = 0;
    double worst = 0;
    for (size_t k = 1; k < pulseTimes.size(); ++k) {
        const double pulseInterval = pulseTimes[k] - pulseTimes[k - 1];
        const long ra = beatBefore(pulseTimes[k - 1]), rb = beatBefore(pulseTimes[k]);
        ++total;
        if (ra < 0 || rb != ra + 1)
            continue;
        const double err = std::fabs(pulseInterval - (rTimes[rb] - rTimes[ra]));
        worst = std::max(worst, err);
        if (err <= 50)
            ++within;
    }
    const double share = total ? double(within) / total : 0;
    std::printf(
        "a103l, first 150 s: %zu R peaks, %zu pulses, %d of %d pulse intervals within 50 ms "
        "of the ECG's RR (%.1f %%), worst difference %.0f ms\n",
        rTimes.size(), pulseTimes.size(), within, total, share * 100, worst);
    EXPECT_GT(total, 100);
    EXPECT_GE(share, 0.98);
}
