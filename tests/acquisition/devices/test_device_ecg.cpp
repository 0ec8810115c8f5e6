// The ECG device over the stand-in drivers, its recording and its replay.
#include "DeviceTestSupport.h"

#include "acquisition/devices/Device.h"
#include "acquisition/devices/DeviceFactory.h"
#include "acquisition/devices/DevicePPG.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pulvex::test {
namespace {

struct Sample {
    float Time = 0, Value = 0;
    float PulseValue = -1, PulseTime = 0;
};

// Reads until the device has nothing more now.
std::vector<Sample> Drain(TDeviceBase& device)
{
    std::vector<Sample> out;
    Sample s;
    float pulseECG = 0;
    while (device.Read(s.Time, s.Value, s.PulseValue, s.PulseTime, pulseECG))
        out.push_back(s);
    return out;
}

std::vector<Sample> Beats(const std::vector<Sample>& samples)
{
    std::vector<Sample> out;
    for (const Sample& s : samples)
        if (s.PulseValue != -1)
            out.push_back(s);
    return out;
}

const char* DriverFile(bool ecgL)
{
    return ecgL ? "daskel.so" : "qorvel_v2.so";
}

class EcgDeviceTest : public DeviceFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DeviceFolderTest::SetUp();
        IsECGDeviceL = GetParam();
        Rate = IsECGDeviceL ? 1024 : 512;
        InstallStandIn("ok", DriverFile(IsECGDeviceL));
    }

    // Every beat after the first one reported (whose interval starts at the filters'
    // settling) is a stand-in beat, in order, none missed, its interval within 4 ms.
    static void ExpectBeatsMatch(StandInControl& driver, const std::vector<Sample>& beats)
    {
        ASSERT_GE(beats.size(), 10u);
        auto nearest = [&](double t) {
            int k = 0;
            while (driver.BeatTime(k + 1) < t)
                ++k;
            return t - driver.BeatTime(k) < driver.BeatTime(k + 1) - t ? k : k + 1;
        };
        const int k1 = nearest(beats[1].PulseTime);
        // The filters delay every beat alike.
        const double delay = beats[1].PulseTime - driver.BeatTime(k1);
        EXPECT_GE(delay, -0.005);
        EXPECT_LT(delay, 0.04);
        for (size_t i = 1; i < beats.size(); ++i) {
            const int k = k1 + int(i) - 1;
            EXPECT_NEAR(beats[i].PulseTime - delay, driver.BeatTime(k), 0.004) << "beat " << k;
            EXPECT_NEAR(beats[i].PulseValue, driver.BeatTime(k) - driver.BeatTime(k - 1), 0.004)
                << "beat " << k;
        }
    }

    int Rate = 0;
};

INSTANTIATE_TEST_SUITE_P(Rates, EcgDeviceTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Daskel1024" : "Qorvel512"; });

TEST_P(EcgDeviceTest, ReadsTimedSamplesAndDetectsBeatsAutomaticallyAndManually)
{
    auto created = CreateDevice(); // dtECG
    auto* device = dynamic_cast<TDevice*>(created.get());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(DeviceFrequency, Rate);
    EXPECT_EQ(DeviceDLLName, QString::fromLatin1(DriverFile(IsECGDeviceL)));
    ASSERT_TRUE(device->IsDLLLoaded);
    StandInControl driver(Path(QString::fromLatin1(DriverFile(IsECGDeviceL))));

    driver.Setup("speed=0,frames=15000");
    ASSERT_TRUE(device->Open());
    EXPECT_EQ(driver.LastMask(), 1u);
    const auto samples = Drain(*device);
    ASSERT_EQ(samples.size(), 15000u);
    for (size_t n : {size_t(0), size_t(1), size_t(777), samples.size() - 1})
        EXPECT_FLOAT_EQ(samples[n].Time, float(double(n) / Rate)) << n;
    ExpectBeatsMatch(driver, Beats(samples));

    // Manual detection (above the T waves), the threshold in µV and the skip time in ms; the
    // automatic detector still sees every sample.
    device->SetupECG(true, 300, 300);
    ASSERT_TRUE(device->Open());
    const auto manual = Drain(*device);
    ASSERT_EQ(manual.size(), 15000u);
    ExpectBeatsMatch(driver, Beats(manual));
    EXPECT_GT(device->PF.Prev_R_Time, 10000);
    device->SetupECG(true, 1e6f, 300); // no beat passes this threshold
    ASSERT_TRUE(device->Open());
    EXPECT_TRUE(Beats(Drain(*device)).empty());
}

TEST_P(EcgDeviceTest, InvertNegatesTheSample)
{
    TDevice device;
    StandInControl driver(Path(QString::fromLatin1(DriverFile(IsECGDeviceL))));
    driver.Setup("speed=0,frames=2000");
    device.IsFiltered = false;
    ASSERT_TRUE(device.Open());
    const auto plain = Drain(device);
    device.IsECGInvert = true;
    ASSERT_TRUE(device.Open());
    const auto inverted = Drain(device);
    ASSERT_EQ(plain.size(), 2000u);
    ASSERT_EQ(inverted.size(), 2000u);
    for (size_t n = 0; n < plain.size(); ++n)
        ASSERT_EQ(inverted[n].Value, -plain[n].Value) << n;
    EXPECT_GT(std::max_element(plain.begin(), plain.end(),
                               [](const Sample& a, const Sample& b) { return a.Value < b.Value; })
                  ->Value,
              1000);
}

TEST_P(EcgDeviceTest, RecordingReplaysToTheSameFilteredSamples)
{
    const int frames = 10 * Rate; // a 10 s seance
    std::vector<Sample> recorded;
    {
        TDevice device;
        StandInControl driver(Path(QString::fromLatin1(DriverFile(IsECGDeviceL))));
        driver.Setup(QStringLiteral("speed=0,frames=%1").arg(frames).toLatin1().constData());
        IsDeviceWriteEmuData = true;
        ASSERT_TRUE(device.Open());
        recorded = Drain(device);
        device.Close();
    }
    const QByteArray file = ReadFile("device.emu");
    ASSERT_EQ(file.size(), qsizetype(frames) * 8);
    std::uint32_t channel1;
    std::memcpy(&channel1, file.constData() + 4, 4);
    EXPECT_EQ(channel1, 0xFFFFFFFFu); // channel 1 is not enabled with mask 1

    IsDeviceWriteEmuData = false;
    IsEmulationDevice = true;
    UseManualClock(0xFFFFF000u);
    TDevice device;
    ASSERT_TRUE(device.Open());
    EXPECT_TRUE(Drain(device).empty());
    Now += 10000;
    const auto replayed = Drain(device);
    ASSERT_EQ(replayed.size(), size_t(frames));
    for (size_t n = 0; n < replayed.size(); ++n) {
        ASSERT_EQ(replayed[n].Time, recorded[n].Time) << n;
        ASSERT_EQ(replayed[n].Value, recorded[n].Value) << n;
        ASSERT_EQ(replayed[n].PulseValue, recorded[n].PulseValue) << n;
    }
    EXPECT_EQ(ReadFile("device.emu").size(), qsizetype(frames) * 8); // replay writes nothing

    // Past its end the recording starts again.
    device.IsFiltered = false;
    ASSERT_TRUE(device.Open());
    Now += 20000;
    const auto twice = Drain(device);
    ASSERT_EQ(twice.size(), size_t(2 * frames));
    for (int n : {0, 1, 100, frames - 1})
        EXPECT_EQ(twice[size_t(frames + n)].Value, twice[size_t(n)].Value) << n;
    device.Close();
    EXPECT_TRUE(Drain(device).empty()); // a closed replay delivers nothing
}

TEST_F(DeviceFolderTest, FactoryFollowsDeviceKindAndCanBeReplaced)
{
    DeviceKind = dtPPG;
    EXPECT_NE(dynamic_cast<TDevice_PPG*>(CreateDevice().get()), nullptr);
    EXPECT_EQ(DeviceFrequency, 1000);
    EXPECT_EQ(DeviceDLLName, QStringLiteral("qorvel_v3.so"));
    for (TDeviceKind kind : {dtECG, dtMini}) {
        DeviceKind = kind;
        EXPECT_NE(dynamic_cast<TDevice*>(CreateDevice().get()), nullptr);
    }
    auto ppg = CreateDevice(dtPPG);
    SetDeviceECGInvert(*ppg, true);
    SetupECGDevice(*ppg, true, 1, 1); // not an ECG device: nothing to set
    EXPECT_TRUE(dynamic_cast<TDevice_PPG&>(*ppg).IsECGInvert);
    auto ecg = CreateDevice(dtECG);
    SetDeviceECGInvert(*ecg, true);
    SetupECGDevice(*ecg, true, 250, 350);
    const auto& e = dynamic_cast<TDevice&>(*ecg);
    EXPECT_TRUE(e.IsECGInvert && e.IsManual);
    EXPECT_EQ(e.PFM.ECGThreshold, 250);
    EXPECT_EQ(e.PFM.ECGSkipTime, 350);

    SetDeviceFactory([] { return std::make_unique<TDevice_PPG>(); });
    EXPECT_NE(dynamic_cast<TDevice_PPG*>(CreateDevice().get()), nullptr);
    SetDeviceFactory({});
    EXPECT_NE(dynamic_cast<TDevice*>(CreateDevice().get()), nullptr);
}

} // namespace
} // namespace pulvex::test
