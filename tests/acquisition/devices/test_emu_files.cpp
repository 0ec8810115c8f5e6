// Recording and replay files, paced by a clock the tests move by hand.
#include "DeviceTestSupport.h"

#include "acquisition/devices/DeviceMini.h"
#include "acquisition/devices/EmuFile.h"
#include "acquisition/devices/EmulationValues.h"
#include "acquisition/devices/MiniEmu.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace pulvex::test {
namespace {

class EmuFilesTest : public DeviceFolderTest {
protected:
    void TearDown() override
    {
        CloseEmuFile();
        StopEmulationReplay();
        CloseEmulationWrite();
        FreeMiniEmu();
        DeviceFolderTest::TearDown();
    }

    // Every value the ECG replay delivers up to the current clock.
    std::vector<float> DrainEmuReplay(int frequency)
    {
        std::vector<float> out;
        float v;
        while (NextEmuReplaySample(frequency, v))
            out.push_back(v);
        return out;
    }
    std::vector<float> DrainEmulationReplay(int frequency)
    {
        std::vector<float> out;
        float v;
        while (NextEmulationReplayValue(frequency, v))
            out.push_back(v);
        return out;
    }

    static TDataFrame Frame(float v0, float v1)
    {
        TDataFrame f;
        std::memset(&f, 0, sizeof f);
        f.Values[0] = v0;
        f.Values[1] = v1;
        return f;
    }
};

TEST_F(EmuFilesTest, DeviceEmuRecordsEightBytesPerFrameAndReplaysFromTheStartAgain)
{
    WriteFile("device.emu", "old contents");
    ASSERT_TRUE(OpenEmuFile(false));
    for (float v : {1.5f, -2.0f, 3.25f})
        WriteEmuFrame(Frame(v, 100 + v));
    CloseEmuFile();
    const QByteArray bytes = ReadFile("device.emu");
    ASSERT_EQ(bytes.size(), 3 * 8);
    float second[2];
    std::memcpy(second, bytes.constData() + 8, 8);
    EXPECT_EQ(second[0], -2.0f);
    EXPECT_EQ(second[1], 98.0f);

    UseManualClock(0xFFFFFF00u); // the clock wraps during the replay
    StartEmuReplay();
    Now += 10; // 10 ms at 512 Hz: Round(5.12) = 5 records due
    EXPECT_EQ(DrainEmuReplay(512), (std::vector<float>{1.5f, -2.0f, 3.25f, 1.5f, -2.0f}));
    Now += 500; // 510 ms: Round(261.12) = 261
    EXPECT_EQ(DrainEmuReplay(512).size(), 256u);
}

TEST_F(EmuFilesTest, DeviceEmuGetsEachTickWholeAtItsFlush)
{
    ASSERT_TRUE(OpenEmuFile(false));
    for (float v : {1.0f, 2.0f, 3.0f})
        WriteEmuFrame(Frame(v, v));
    EXPECT_EQ(ReadFile("device.emu").size(), 0); // the tick is not over
    EXPECT_TRUE(FlushEmuFile());
    EXPECT_EQ(ReadFile("device.emu").size(), 3 * 8);

    // A file-size limit 3 bytes into the fifth record stands in for a full disk.
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4 * 8 + 3;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    for (float v : {4.0f, 5.0f, 6.0f})
        WriteEmuFrame(Frame(v, v));
    const bool flushed = FlushEmuFile();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(flushed);
    EXPECT_EQ(ReadFile("device.emu").size(), 4 * 8);
    // Space again: the next tick lands on a whole record.
    WriteEmuFrame(Frame(7.0f, 7.0f));
    CloseEmuFile();
    const QByteArray bytes = ReadFile("device.emu");
    ASSERT_EQ(bytes.size(), 5 * 8);
    float last[2];
    std::memcpy(last, bytes.constData() + 4 * 8, 8);
    EXPECT_EQ(last[0], 7.0f);
}

TEST_F(EmuFilesTest, MissingEmptyOrTornDeviceEmuReplays)
{
    UseManualClock(1000);
    StartEmuReplay(); // no file: zeros at the device's pace
    Now += 100;
    EXPECT_EQ(DrainEmuReplay(1024), std::vector<float>(102, 0.0f));

    WriteFile("device.emu", "");
    StartEmuReplay();
    Now += 10;
    EXPECT_EQ(DrainEmuReplay(1000), std::vector<float>(10, 0.0f));

    // A torn last record is skipped like the end of the file.
    const float whole[2] = {7, 8};
    WriteFile("device.emu", QByteArray(reinterpret_cast<const char*>(whole), 8) + "abcd");
    StartEmuReplay();
    Now += 3;
    EXPECT_EQ(DrainEmuReplay(1000), (std::vector<float>{7, 7, 7}));
}

TEST_F(EmuFilesTest, RecordingCannotTakeAFileAnotherRecorderHolds)
{
    ASSERT_TRUE(OpenEmuFile(false));
    const int other = ::open(QFile::encodeName(Path("device.emu")).constData(), O_RDWR);
    ASSERT_GE(other, 0);
    // The lock is per open file, so a second open in this process stands for another recorder.
    CloseEmuFile();
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::write(other, "12345678", 8), 8);
    EXPECT_FALSE(OpenEmuFile(false));
    EXPECT_EQ(ReadFile("device.emu"), QByteArray("12345678"));
    ::close(other);
    EXPECT_TRUE(OpenEmuFile(false));
}

TEST_F(EmuFilesTest, EmulationTextLinesAreReadWithADotAndWrapAround)
{
    WriteFile("emulation.txt", "1.5\r\n1,5\rabc\n\n-7\r\n");
    UseManualClock(50);
    StartEmulationReplay();
    EXPECT_TRUE(DrainEmulationReplay(1000).empty()); // nothing is due at the very start
    Now += 7;
    EXPECT_EQ(DrainEmulationReplay(1000), (std::vector<float>{1.5f, 0, 0, 0, -7, 1.5f, 0}));
}

TEST_F(EmuFilesTest, EmulationReplayAt1000HzDeliversAboutOneValuePerMillisecond)
{
    UseManualClock(0xFFFFFFF0u);
    StartEmulationReplay(); // no file: zeros
    Now += 250;
    const auto values = DrainEmulationReplay(1000);
    EXPECT_EQ(values.size(), 250u);
    EXPECT_EQ(values, std::vector<float>(250, 0.0f));
    Now += 1;
    EXPECT_EQ(DrainEmulationReplay(1000).size(), 1u);
}

TEST_F(EmuFilesTest, EmulationWriteFileIsCreatedAtTheFirstValueOfEachRecording)
{
    WriteFile("emulation_w.txt", "stale\r\n");
    for (float v : {0.0f, 4095.0f, 0.1f, -12.0f})
        WriteEmulationValue(v);
    CloseEmulationWrite();
    EXPECT_EQ(ReadFile("emulation_w.txt"), QByteArray("0\r\n4095\r\n0.100000001490116\r\n-12\r\n"));
    WriteEmulationValue(17);
    CloseEmulationWrite();
    EXPECT_EQ(ReadFile("emulation_w.txt"), QByteArray("17\r\n"));
}

TEST_F(EmuFilesTest, MiniReplayFollowsTheIntervalsAndSkipsLinesThatAreNoInterval)
{
    InstallStandIn("ok", "tressly.so");
    WriteFile("device_mini.emu", "800\r\nx\r\n-1\r\n70000\r\n900\r\n");
    IsEmulationDevice = true;
    UseManualClock(100);
    TDeviceMini device;
    ASSERT_TRUE(device.Open());
    float value = 0, time = 0;
    EXPECT_FALSE(device.Read(value, time));
    Now += 1;
    ASSERT_TRUE(device.Read(value, time));
    EXPECT_EQ(value, 800.0f);
    EXPECT_EQ(time, 0.0f);
    EXPECT_FALSE(device.Read(value, time)); // the next is due after 800 ms
    Now += 800;
    EXPECT_FALSE(device.Read(value, time)); // "x"
    EXPECT_FALSE(device.Read(value, time)); // -1
    EXPECT_FALSE(device.Read(value, time)); // beyond 16 bits
    ASSERT_TRUE(device.Read(value, time));
    EXPECT_EQ(value, 900.0f);
    EXPECT_EQ(time, 800.0f);

    // A new replay continues with the next line, and its sum starts again.
    Now += 5000;
    ASSERT_TRUE(device.Open());
    Now += 1;
    ASSERT_TRUE(device.Read(value, time));
    EXPECT_EQ(value, 800.0f);
    EXPECT_EQ(time, 0.0f);
}

TEST_F(EmuFilesTest, MiniReplayWithoutFileDeliversNothing)
{
    InstallStandIn("ok", "tressly.so");
    IsEmulationDevice = true;
    UseManualClock(0);
    for (const char* contents : {static_cast<const char*>(nullptr), ""}) {
        if (contents)
            WriteFile("device_mini.emu", contents);
        TDeviceMini device;
        ASSERT_TRUE(device.Open());
        Now += 10000;
        float value, time;
        EXPECT_FALSE(device.Read(value, time));
    }
}

} // namespace
} // namespace pulvex::test
