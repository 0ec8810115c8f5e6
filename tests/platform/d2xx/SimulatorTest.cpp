// The simulated acquisition device through the bridge calls, its configuration text and
// its pulse wave.

#include "platform/d2xx/D2xx.h"
#include "platform/d2xx/PulseWaveModel.h"
#include "platform/d2xx/SimulatorConfig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Parsing "1" shows the defaults: a heart rate of 72, speed 1 and no faults. The second text shows
// that spaces around items are ignored, that '+' joins two faults in one item (so three faults
// come from two fault items), and that ":n" after a fault gives its bridge index or its parameter.
TEST(SimulatorConfig, Texts)
{
    d2xx::TSimulatorConfig config;
    ASSERT_TRUE(d2xx::ParseSimulatorConfig("1", config));
    EXPECT_EQ(config.HeartRate, 72.0);
    EXPECT_EQ(config.Speed, 1.0);
    EXPECT_TRUE(config.Faults.empty());

    ASSERT_TRUE(d2xx::ParseSimulatorConfig(
        " hr=60 , speed=10,seed=7,var=0,bridges=2,fault=wrongname:0+lose:20,fault=markers",
        config));
    EXPECT_EQ(config.HeartRate, 60.0);
    EXPECT_EQ(config.Speed, 10.0);
    EXPECT_EQ(config.Seed, 7u);
    EXPECT_EQ(config.Variability, 0.0);
    EXPECT_EQ(config.Bridges, 2);
    ASSERT_EQ(config.Faults.size(), 3u);
    EXPECT_NE(config.ForBridge(d2xx::TSimulatorFaultKind::WrongName, 0), nullptr);
    EXPECT_EQ(config.ForBridge(d2xx::TSimulatorFaultKind::WrongName, 1), nullptr);
    // Param returns the 20 written after "lose:", not the 100 that is passed.
    EXPECT_EQ(config.Param(d2xx::TSimulatorFaultKind::LoseByte, 100), 20);
    EXPECT_TRUE(config.Has(d2xx::TSimulatorFaultKind::MarkersBetweenPairs));

    std::string error;
    // Each text fails for a different reason: a value that is not a number, an unknown fault, a
    // zero speed, an unknown key, a key with no value, and a fault parameter that is not a number.
    for (const char* bad :
         {"hr=fast", "fault=melt", "speed=0", "colour=red", "hr", "fault=lose:x"}) {
        d2xx::TSimulatorConfig untouched;
        untouched.HeartRate = 99;
        EXPECT_FALSE(d2xx::ParseSimulatorConfig(bad, untouched, &error)) << bad;
        EXPECT_FALSE(error.empty());
        // A failed parse leaves the whole configuration as it was, so the 99 set before it
        // survives.
        EXPECT_EQ(untouched.HeartRate, 99) << bad;
    }
}

class Simulator : public ::testing::Test {
protected:
    // Removing the variable means the simulator runs only from the configuration each test sets
    // with SetSimulatorConfig.
    void SetUp() override { ::unsetenv("QORVEL3_SIMULATOR"); }
    // Clearing the configuration lets later tests, including the libftdi1 one, start without the
    // simulator.
    void TearDown() override { d2xx::ClearSimulatorConfig(); }

    // Opens the first simulated bridge at 125000 baud with 8 data bits.
    // WrongLinkSettingsGetNoAnswer shows that other link settings get no reply. The 100 ms
    // timeouts end reads that wait for bytes that never come.
    FT_HANDLE OpenBridge(const std::string& text = "1")
    {
        d2xx::TSimulatorConfig config;
        EXPECT_TRUE(d2xx::ParseSimulatorConfig(text, config));
        d2xx::SetSimulatorConfig(config);
        FT_HANDLE handle = nullptr;
        char serial[] = "QV3SIM00";
        EXPECT_EQ(FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        EXPECT_EQ(FT_SetBaudRate(handle, 125000), FT_OK);
        EXPECT_EQ(FT_SetDataCharacteristics(handle, 8, 0, 0), FT_OK);
        EXPECT_EQ(FT_SetTimeouts(handle, 100, 100), FT_OK);
        return handle;
    }

    // Writes the command, then reads up to `wanted` bytes and shrinks the reply to what came.
    // Asking for 80 bytes and getting 64 therefore shows the reply's true length once the read
    // times out.
    Bytes Command(FT_HANDLE handle, Bytes command, DWORD wanted)
    {
        DWORD count = 0;
        EXPECT_EQ(FT_Write(handle, command.data(), static_cast<DWORD>(command.size()), &count),
                  FT_OK);
        Bytes reply(wanted);
        EXPECT_EQ(FT_Read(handle, reply.data(), wanted, &count), FT_OK);
        reply.resize(count);
        return reply;
    }
};

TEST_F(Simulator, ListsAndOpensItsBridgesOnly)
{
    d2xx::TSimulatorConfig config;
    config.Bridges = 2;
    d2xx::SetSimulatorConfig(config);
    DWORD count = 0;
    ASSERT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
    EXPECT_EQ(count, 2u);
    char serial[16];
    // The index is passed in the pointer argument, as D2XX's list-by-index call expects. Index 1
    // of two bridges gives the second serial.
    ASSERT_EQ(FT_ListDevices(reinterpret_cast<void*>(1), serial,
                             FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
              FT_OK);
    EXPECT_STREQ(serial, "QV3SIM01");
    char none[16];
    // Index 2 is past the end of a two-bridge list.
    EXPECT_NE(FT_ListDevices(reinterpret_cast<void*>(2), none,
                             FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER),
              FT_OK);
    FT_HANDLE handle = nullptr;
    char other[] = "A1B2C3";
    EXPECT_EQ(FT_OpenEx(other, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
    ASSERT_EQ(FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    EXPECT_EQ(FT_Close(handle), FT_OK);
    // A closed handle is refused, not followed.
    EXPECT_EQ(FT_Purge(handle, 3), FT_INVALID_HANDLE);
    EXPECT_EQ(FT_Close(handle), FT_INVALID_HANDLE);
}

TEST_F(Simulator, AnswersTheCommandsInPairs)
{
    FT_HANDLE handle = OpenBridge();
    // Each reply byte comes as a pair: 7 low bits, then the high bit. For example, the pair (0x7F,
    // 1) decodes to 0x7F + 128 = 255, so 64 reply bytes give 32 decoded ones.
    Bytes info = Command(handle, {0x90}, 80);
    ASSERT_EQ(info.size(), 64u);
    Bytes decoded;
    for (std::size_t i = 0; i < info.size(); i += 2) {
        ASSERT_LT(info[i], 0x80);
        ASSERT_LT(info[i + 1], 2);
        decoded.push_back(static_cast<std::uint8_t>(info[i] + 128 * info[i + 1]));
    }
    EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + 7), "QORVEL3");
    EXPECT_EQ(decoded[7], 0);
    EXPECT_EQ(decoded[8] | decoded[9] << 8, 0x0102);
    EXPECT_EQ(decoded[14] | decoded[15] << 8, 2014);
    EXPECT_EQ(decoded[16], 2); // channels

    EXPECT_EQ(Command(handle, {0xA2, 1, 0}, 80).size(), 64u);
    // The info reply reports two channels (decoded[16]), numbered 0 and 1, so channel 2 gets no
    // reply at all.
    EXPECT_EQ(Command(handle, {0xA2, 2, 0}, 80).size(), 0u); // no such channel
    // The channel mask 3 selects both channels, and the one-byte reply 0x80 acknowledges it.
    EXPECT_EQ(Command(handle, {0xB2, 3, 0}, 4), Bytes{0x80});
    FT_Close(handle);
}

TEST_F(Simulator, WrongLinkSettingsGetNoAnswer)
{
    FT_HANDLE handle = OpenBridge();
    ASSERT_EQ(FT_SetBaudRate(handle, 115200), FT_OK);
    EXPECT_TRUE(Command(handle, {0x90}, 80).empty());
    FT_Close(handle);
}

TEST_F(Simulator, StreamsTaggedFramesAtTheFrameRate)
{
    FT_HANDLE handle = OpenBridge("speed=2");
    Command(handle, {0xB2, 3, 0}, 4);
    DWORD count = 0;
    const std::uint8_t start = 0xC0;
    auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(FT_Write(handle, &start, 1, &count), FT_OK);
    // 2000 frames/s of four bytes: 200 ms of them come, at most as many as the
    // (possibly longer, on a busy machine) time that really passed. Only the wait
    // for them is bounded, generously.
    DWORD waiting = 0;
    // The loop stops once 1600 bytes (200 ms of frames) are queued. It is capped at 2000 polls of
    // 10 ms, so the test cannot hang.
    for (int i = 0; i < 2000 && waiting < 1600; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(FT_GetQueueStatus(handle, &waiting), FT_OK);
    }
    auto elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
            .count();
    EXPECT_GE(waiting, 1600u);
    // At 8 bytes per millisecond, no more can have arrived than the elapsed time allows. The +4
    // leaves room for one frame being delivered.
    EXPECT_LE(waiting, 8 * elapsedMs + 4);
    Bytes bytes(400);
    ASSERT_EQ(FT_Read(handle, bytes.data(), 400, &count), FT_OK);
    ASSERT_EQ(count, 400u);
    for (std::size_t frame = 0; frame < 100; ++frame) {
        const std::uint8_t* b = &bytes[frame * 4];
        // The top two bits of each byte tag its place in the frame, 0 to 3. The low six bits of
        // the first two bytes form a 12-bit frame counter; frame 70, for example, is 6 + 64 × 1.
        EXPECT_EQ(b[0] >> 6, 0);
        EXPECT_EQ(b[1] >> 6, 1);
        EXPECT_EQ(b[2] >> 6, 2);
        EXPECT_EQ(b[3] >> 6, 3);
        EXPECT_EQ((b[0] & 0x3F) + 64 * (b[1] & 0x3F), static_cast<int>(frame));
    }
    const std::uint8_t stop = 0xD0;
    ASSERT_EQ(FT_Write(handle, &stop, 1, &count), FT_OK);
    // Purging drops the frames queued before the stop. The 20 ms wait that follows shows that no
    // new frames arrive.
    FT_Purge(handle, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(FT_GetQueueStatus(handle, &waiting), FT_OK);
    EXPECT_EQ(waiting, 0u);
    FT_Close(handle);
}

TEST_F(Simulator, PlaysSamplesFromAFile)
{
    // Named after the process: the sanitizer builds may run this test at the same time.
    auto path = std::filesystem::temp_directory_path() /
                ("qorvel_samples_test_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path) << "100\n2000\n4095\n";
    FT_HANDLE handle = OpenBridge("speed=4,file=" + path.string());
    // With one channel a frame is two bytes, so 12 bytes hold six samples. The three-line file
    // must therefore be played twice over.
    Command(handle, {0xB2, 2, 0}, 4); // channel 1 only
    DWORD count = 0;
    const std::uint8_t start = 0xC0;
    FT_Write(handle, &start, 1, &count);
    Bytes bytes(12);
    ASSERT_EQ(FT_Read(handle, bytes.data(), 12, &count), FT_OK);
    ASSERT_EQ(count, 12u);
    std::vector<int> values;
    for (std::size_t i = 0; i < 12; i += 2)
        values.push_back((bytes[i] & 0x3F) + 64 * (bytes[i + 1] & 0x3F));
    EXPECT_EQ(values, (std::vector<int>{100, 2000, 4095, 100, 2000, 4095}));
    FT_Close(handle);
    std::filesystem::remove(path);
}

// Peaks of the wave itself fall on the announced beat times, and the intervals vary the
// way a resting heart's do.
TEST(PulseWave, BeatTimesAreThePeaksAndVaryNaturally)
{
    // The samples below are read as 1000 per second, so 60000 of them span the 60 s of beats asked
    // for.
    d2xx::TPulseWaveModel wave(72, 1.0, 3, 1000);
    auto beats = wave.BeatTimes(60);
    ASSERT_GT(beats.size(), 60u);
    std::vector<int> samples(60000);
    for (int& s : samples)
        s = wave.NextSample();
    for (double beat : beats) {
        int at = static_cast<int>(std::lround(beat * 1000));
        // Beats within 300 samples of either end are skipped so the ±150 search window stays
        // inside the samples.
        if (at < 300 || at + 300 >= 60000)
            continue;
        int best = at;
        for (int i = at - 150; i <= at + 150; ++i)
            if (samples[i] > samples[best])
                best = i;
        // The wave's highest point must lie within 15 samples (15 ms) of the announced beat.
        EXPECT_NEAR(best, at, 15) << beat;
    }
    std::vector<double> intervals;
    for (std::size_t i = 1; i < beats.size(); ++i)
        intervals.push_back(beats[i] - beats[i - 1]);
    double mean = std::accumulate(intervals.begin(), intervals.end(), 0.0) / intervals.size();
    double sumSquares = 0;
    for (std::size_t i = 1; i < intervals.size(); ++i)
        sumSquares += std::pow(intervals[i] - intervals[i - 1], 2);
    // This is the root mean square of successive interval differences: zero for a fixed rhythm,
    // and within 10–80 ms here.
    double rmssd = std::sqrt(sumSquares / (intervals.size() - 1));
    EXPECT_NEAR(60.0 / mean, 72.0, 2.0);
    EXPECT_GT(rmssd, 0.010); // s; a metronome would give 0
    EXPECT_LT(rmssd, 0.080);
    // The model's beat list and SimulatedBeatTimes agree for the same rate, variability and seed.
    EXPECT_EQ(beats, d2xx::SimulatedBeatTimes(72, 1.0, 3, 60));
    // With variability 0 at 60 beats per minute, every interval is exactly one second.
    auto even = d2xx::SimulatedBeatTimes(60, 0.0, 3, 10);
    for (std::size_t i = 1; i < even.size(); ++i)
        EXPECT_NEAR(even[i] - even[i - 1], 1.0, 1e-9);
}

// Without the simulator the calls reach libftdi1; on a computer without a bridge that is
// an empty list, not a failure.
TEST(FtdiBackend, NoBridgeAttached)
{
    ::unsetenv("QORVEL3_SIMULATOR");
    d2xx::ClearSimulatorConfig();
    DWORD count = 99;
    ASSERT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
    // On a machine with a bridge attached the empty list cannot be checked, so the test is
    // skipped.
    if (count > 0)
        GTEST_SKIP() << "an FTDI bridge is attached";
    EXPECT_EQ(count, 0u);
    FT_HANDLE handle = nullptr;
    char serial[] = "QV3SIM00";
    EXPECT_EQ(FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
}

} // namespace
