// The pulse-oximeter device replaying its files; the driver file only has to be present.
#include "DeviceTestSupport.h"

#include "acquisition/devices/DevicePPG.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace pulvex::test {
namespace {

struct Pulse {
    float Time, Interval;
};

class PPGReplayTest : public DeviceFolderTest {
protected:
    void SetUp() override
    {
        DeviceFolderTest::SetUp();
        // Any driver with the five exports will do: the replay never calls it.
        ASSERT_TRUE(QFile::copy(QStringLiteral(STANDIN_DIR "/ok/daskel.so"), Path("qorvel_v3.so")));
        IsEmulationDevice = true;
        UseManualClock(12345);
    }

    // Replays `ms` milliseconds; returns the values and collects the reported pulses.
    std::vector<float> Replay(TDevice_PPG& device, int ms, std::vector<Pulse>* pulses = nullptr)
    {
        std::vector<float> values;
        float t, v, pv = -1, pt = 0, pe = 0;
        for (int i = 0; i < ms; ++i) {
            ++Now;
            while (device.Read(t, v, pv, pt, pe)) {
                EXPECT_FLOAT_EQ(t, float(values.size() / 1000.0));
                values.push_back(v);
                if (pv != -1 && pulses)
                    pulses->push_back({pt, pv});
            }
        }
        return values;
    }

    // A finger pulse wave around 2000 with pulses whose feet are at the given times (s).
    static QByteArray PulseWaveText(const std::vector<double>& feet, double seconds)
    {
        QByteArray text;
        for (int n = 0; n < int(seconds * 1000); ++n) {
            const double t = n / 1000.0;
            double v = 2000;
            for (double f : feet) {
                const double dt = t - f;
                if (dt < 0)
                    continue;
                v += dt < 0.12 ? 400 * (1 - std::cos(M_PI * dt / 0.12))
                               : 800 * std::exp(-(dt - 0.12) / 0.25);
            }
            text += QByteArray::number(std::lround(v)) + "\r\n";
        }
        return text;
    }
};

TEST_F(PPGReplayTest, PulsesTwoSecondsApartOrMoreAreNotReportedButStartTheNextInterval)
{
    // The detector fills its 2 s buffer and takes one pulse as reference before it reports.
    const std::vector<double> feet = {0.4, 1.2, 2.0, 2.8, 4.3, 6.8, 7.6, 8.4};
    WriteFile("emulation.txt", PulseWaveText(feet, 9.5));
    TDevice_PPG device;
    ASSERT_TRUE(device.Open());
    std::vector<Pulse> pulses;
    Replay(device, 9400, &pulses);
    // 4.3 after 2.8 is reported; 6.8, 2.5 s later, is not, but 7.6 counts from it.
    const std::vector<double> ends = {4.3, 7.6, 8.4};
    const std::vector<double> intervals = {1.5, 0.8, 0.8};
    ASSERT_EQ(pulses.size(), ends.size());
    for (size_t i = 0; i < pulses.size(); ++i) {
        EXPECT_NEAR(pulses[i].Interval, intervals[i], 0.003) << i;
        // The pulse is the top of the wave, a little after its foot.
        EXPECT_NEAR(pulses[i].Time - ends[i], 0.13, 0.03) << i;
    }
    EXPECT_EQ(device.PrevPulseWaveTime, pulses.back().Time);
}

TEST_F(PPGReplayTest, TextIsPreferredOverTheSignalFileWhichReplaysItsValues)
{
    // A .bfd file: a header ending in one 00 byte, then (time, value) float records.
    QByteArray bfd = "ECG DATA FILE\r\nVersion=1.01\r\nPatient=x\r\n<DATA>";
    bfd += '\0';
    for (float value : {10.0f, 20.0f, 30.0f}) {
        const float record[2] = {99.0f, value};
        bfd.append(reinterpret_cast<const char*>(record), 8);
    }
    WriteFile("emulation.dat", bfd);
    TDevice_PPG device;
    device.IsFiltered = false;
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(device.DeviceHandle, TDeviceHandle(1));
    EXPECT_EQ(Replay(device, 5), (std::vector<float>{10, 20, 30, 10, 20}));

    WriteFile("emulation.txt", "5\r\n6\r\n");
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(Replay(device, 3), (std::vector<float>{5, 6, 5}));
    device.Close();
    EXPECT_TRUE(Replay(device, 3).empty());

    // Without either file the replay still runs, on zeros.
    ASSERT_TRUE(QFile::remove(Path("emulation.txt")));
    ASSERT_TRUE(QFile::remove(Path("emulation.dat")));
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(Replay(device, 4), std::vector<float>(4, 0.0f));
}

} // namespace
} // namespace pulvex::test
