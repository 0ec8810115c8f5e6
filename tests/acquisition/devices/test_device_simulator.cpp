// The pulse-oximeter device over the built driver and its simulated device, end to end, and
// its recording replayed.
#include "DeviceTestSupport.h"

#include "acquisition/devices/DeviceFactory.h"
#include "acquisition/devices/DevicePPG.h"
#include "platform/d2xx/PulseWaveModel.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pulvex::test {
namespace {

constexpr double HeartRate = 66, Variability = 1;
constexpr std::uint32_t Seed = 7;

struct Sample {
    float Time, Value, PulseValue, PulseTime;
};

class SimulatedPPGTest : public DeviceFolderTest {
protected:
    void SetUp() override
    {
        DeviceFolderTest::SetUp();
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(PULVEX_APP_DIR "/qorvel_v3.so"), Path("qorvel_v3.so")));
        // The driver writes its log into the current folder.
        FPrevious = std::filesystem::current_path();
        std::filesystem::current_path(Dir.path().toStdString());
        const std::string config = "speed=8,hr=66,var=1,seed=7";
        ::setenv("QORVEL3_SIMULATOR", config.c_str(), 1);
        DeviceKind = dtPPG;
    }
    void TearDown() override
    {
        ::unsetenv("QORVEL3_SIMULATOR");
        std::filesystem::current_path(FPrevious);
        DeviceFolderTest::TearDown();
    }

    // Reads as a session window does, until `count` samples have come.
    static std::vector<Sample> ReadSamples(TDeviceBase& device, size_t count)
    {
        std::vector<Sample> out;
        out.reserve(count);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Sample s{};
        float pulseValue = 0;
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            while (out.size() < count &&
                   device.Read(s.Time, s.Value, s.PulseValue, s.PulseTime, pulseValue))
                out.push_back(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return out;
    }

    std::filesystem::path FPrevious;
};

// The driver's open lock lies in this program's own runtime folder: device tests
// running beside each other never wait for each other's open.
TEST_F(SimulatedPPGTest, TheDriversOpenLockIsThisProgramsOwn)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    const QString folder = QString::fromLocal8Bit(runtime);
    EXPECT_TRUE(folder.startsWith(QStringLiteral("/tmp/pulvextest-%1-").arg(::getpid())))
        << runtime;
    auto device = CreateDevice();
    ASSERT_TRUE(device->Open());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/QORVEL3_OPEN_MUTEX.lock")));
    device->Close();
}

// The driver's exports give no reason; its log does, and the user is told the
// two a user can mend.
TEST_F(SimulatedPPGTest, AFailedOpenTellsTheDriversReason)
{
    const struct {
        const char* config;
        TDeviceOpenFailure reason;
    } cases[] = {
        {"fault=nobridge", TDeviceOpenFailure::NoDevice},
        {"fault=open", TDeviceOpenFailure::NoAccess},
        {"fault=serial", TDeviceOpenFailure::NoAccess},
        {"fault=wrongname", TDeviceOpenFailure::Unknown},
        {"1", TDeviceOpenFailure::Unknown}, // opens: an earlier reason is gone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        ::setenv("QORVEL3_SIMULATOR", c.config, 1);
        auto device = CreateDevice();
        const bool opened = device->Open();
        EXPECT_EQ(opened, std::string_view(c.config) == "1");
        EXPECT_EQ(LastDeviceOpenFailure(), c.reason);
        if (opened)
            device->Close();
        // The reason stays with the failed open, not with a driver loaded after it.
        device.reset();
        EXPECT_EQ(LastDeviceOpenFailure(), c.reason);
    }
}

TEST_F(SimulatedPPGTest, ReadsTheSimulatedPulseWaveWithItsBeatsAndReplaysItsRecording)
{
    constexpr size_t Count = 40000; // 40 s of signal
    IsDeviceWriteEmuData = true;
    std::vector<Sample> samples;
    {
        auto device = CreateDevice();
        ASSERT_TRUE(device->Open());
        samples = ReadSamples(*device, Count);
        device->Close();
    }
    ASSERT_EQ(samples.size(), Count);
    for (size_t n = 0; n < Count; ++n)
        ASSERT_EQ(samples[n].Time, float(double(n) / 1000)) << n;

    // Pulses match the simulator's beats (the filters delay all alike), and none of them is
    // 2 s or more after the previous.
    const std::vector<double> beats =
        d2xx::SimulatedBeatTimes(HeartRate, Variability, Seed, double(Count) / 1000);
    std::vector<Sample> pulses;
    for (const Sample& s : samples)
        if (s.PulseValue != -1)
            pulses.push_back(s);
    ASSERT_GE(pulses.size(), beats.size() - 5);
    auto nearest = [&](double t) {
        size_t best = 0;
        for (size_t k = 1; k < beats.size(); ++k)
            if (std::fabs(beats[k] - t) < std::fabs(beats[best] - t))
                best = k;
        return best;
    };
    const size_t k0 = nearest(pulses[0].PulseTime);
    const double delay = pulses[0].PulseTime - beats[k0];
    EXPECT_GT(delay, -0.03);
    EXPECT_LT(delay, 0.05);
    for (size_t i = 0; i < pulses.size(); ++i) {
        const size_t k = k0 + i; // none missed, none extra
        ASSERT_LT(k, beats.size());
        EXPECT_NEAR(pulses[i].PulseTime - delay, beats[k], 0.006) << "pulse " << i;
        EXPECT_NEAR(pulses[i].PulseValue, beats[k] - beats[k - 1], 0.006) << "pulse " << i;
        EXPECT_LT(pulses[i].PulseValue, 2.0f);
    }

    // The recording: the raw samples as whole numbers, one per line; "device.emu" stays empty.
    EXPECT_EQ(ReadFile("device.emu").size(), 0);
    const QByteArray recorded = ReadFile("emulation_w.txt");
    EXPECT_EQ(recorded.count("\r\n"), qsizetype(Count));
    EXPECT_FALSE(recorded.contains('.'));
    ASSERT_TRUE(QFile::rename(Path("emulation_w.txt"), Path("emulation.txt")));

    IsDeviceWriteEmuData = false;
    IsEmulationDevice = true;
    UseManualClock(0);
    auto replay = CreateDevice();
    ASSERT_TRUE(replay->Open());
    Now += std::uint32_t(Count);
    const auto replayed = ReadSamples(*replay, Count);
    ASSERT_EQ(replayed.size(), Count);
    for (size_t n = 0; n < Count; ++n) {
        ASSERT_EQ(replayed[n].Value, samples[n].Value) << n;
        ASSERT_EQ(replayed[n].PulseValue, samples[n].PulseValue) << n;
    }
}

} // namespace
} // namespace pulvex::test
