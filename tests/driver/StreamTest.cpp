// Streaming over the simulator: losses in the stream, a full ring, an unplugged bridge and
// Stop's account of how well the host kept up.

#include "DriverFixture.h"

#include "driver/DriverFaults.h"
#include "driver/DriverState.h"

#include <algorithm>
#include <chrono>
#include <thread>

using Lines = std::vector<std::string>;

namespace {

class Stream : public TDriverFixture {
protected:
    // Reads every 10 ms until `count` frames came or `done` holds (at most 20 s, however
    // slow a loaded machine makes the data thread) and returns every frame read.
    template <typename TDone>
    std::vector<TDataFrame> Record(qorvel::DEVCB* cb, std::size_t count, TDone done)
    {
        std::vector<TDataFrame> frames;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (frames.size() < count && !done() && std::chrono::steady_clock::now() < until) {
            while (TDataFrame* frame = qorvel::Read(cb))
                frames.push_back(*frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return frames;
    }

    std::vector<TDataFrame> Record(qorvel::DEVCB* cb, std::size_t count)
    {
        return Record(cb, count, [] { return false; });
    }

    // Waits (at most 20 s) until the data thread has published `count` frames since Start
    // and taken every byte the device sent. slot0 is the ring's first slot, the write slot
    // of a device that was opened and not started yet.
    bool WaitForPublished(qorvel::DEVCB* cb, const TDataFrame* slot0, std::ptrdiff_t count)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            DWORD waiting = 1;
            if (cb->Ring.WriteSlot() - slot0 == count &&
                FT_GetQueueStatus(cb->UsbHandle, &waiting) == FT_OK && waiting == 0)
                return true;
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    static constexpr const char* ReadFailedLine =
        "Device 0 thread function error: FT_Read returned: Input/output error";
    // Lines of the log that tell of a failed read from the bridge.
    long ReadFailures() const
    {
        auto log = LogLines();
        return std::count(log.begin(), log.end(), ReadFailedLine);
    }

    // The number after "label" in the log's exit statistics.
    long Statistic(const std::string& label)
    {
        for (const auto& line : LogLines())
            if (line.rfind(label, 0) == 0)
                return std::stol(line.substr(label.size()));
        ADD_FAILURE() << "no line " << label;
        return -1;
    }
};

TEST_F(Stream, ReadBeforeTheFirstFrameFindsNothing)
{
    Load("speed=0.0001"); // one frame per ten seconds
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_EQ(qorvel::Start(cb, 3), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(qorvel::Read(cb), nullptr);
    ASSERT_EQ(qorvel::Stop(cb), 1);
    EXPECT_EQ(LogLines().back(), "- read 0 data frames in 1 calls (efficiency 0%)");
    qorvel::Close(cb);
}

// Each lost or extra byte costs exactly the frame it falls in; Cycles shows the gap and the
// counter channel agrees with it.
TEST_F(Stream, LostAndExtraBytesCostOneFrameEach)
{
    for (const char* fault : {"lose:50", "extra:50"}) {
        SCOPED_TRACE(fault);
        Load(std::string("speed=4,fault=") + fault);
        qorvel::DEVCB* cb = qorvel::Open(nullptr);
        ASSERT_EQ(qorvel::Start(cb, 3), 1);
        auto frames = Record(cb, 600);
        ASSERT_EQ(qorvel::Stop(cb), 1);
        ASSERT_GT(frames.size(), 500u);
        long gaps = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(frames[i].Values[0], static_cast<float>((frames[i].Cycles + 1) % 4096));
            if (i > 0) {
                ASSERT_GT(frames[i].Cycles, frames[i - 1].Cycles);
                gaps += frames[i].Cycles - frames[i - 1].Cycles - 1;
            }
        }
        // Device frames 49, 99, ... are lost; the first one delivered is frame 1.
        EXPECT_EQ(gaps, static_cast<long>((frames.back().Cycles + 2) / 50));
        EXPECT_GE(Statistic("- frames lost due to synchronization problems: "), gaps);
        EXPECT_EQ(Statistic("- frames lost due to buffer overflow: "), 0);
        qorvel::Close(cb);
        qorvel::Detach();
    }
}

// A host that stops reading loses the newest frames, never the waiting ones.
TEST_F(Stream, FullRingKeepsTheWaitingFrames)
{
    Load("speed=0.000001,fault=burst:9000");
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_NE(cb, nullptr);
    const TDataFrame* slot0 = cb->Ring.WriteSlot();
    ASSERT_EQ(qorvel::Start(cb, 1), 1); // one channel: two bytes a frame
    // The thread takes at most 256 bytes a poll: 18000 bytes in about 71 polls. Once it
    // has taken the last of them, Stop lets it decode them before it ends.
    ASSERT_TRUE(WaitForLine("Device 0 data thread function: start command send success", 20000));
    ASSERT_TRUE(WaitForPublished(cb, slot0, 8190));
    ASSERT_EQ(qorvel::Stop(cb), 1);
    std::vector<TDataFrame> frames;
    while (TDataFrame* frame = qorvel::Read(cb))
        frames.push_back(*frame);
    ASSERT_EQ(frames.size(), 8190u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].Cycles, i);
        ASSERT_TRUE(AllOnes(frames[i].Values[1]));
    }
    // 9000 frames: one only brings the decoder in step and 8190 wait (the write slot and
    // the read slot are never waiting frames); every later one was lost.
    EXPECT_EQ(Statistic("- frames lost due to buffer overflow: "), 9000 - 1 - 8190);
    EXPECT_EQ(Statistic("- frames lost due to synchronization problems: "), 0);
    EXPECT_EQ(Statistic("- maximum bytes returned by FTRead: "), 256);
    qorvel::Close(cb);
}

TEST_F(Stream, UnplugMidStreamIsLoggedOnceAndStopsCleanly)
{
    Load("fault=unplug:400");
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_EQ(qorvel::Start(cb, 3), 1);
    // The bytes the thread had not read when the bridge went are lost with it, so how many
    // frames arrive depends on how the polls fell; every one of them is whole and in order.
    auto frames = Record(cb, 400, [&] { return ReadFailures() >= 1; });
    while (TDataFrame* frame = qorvel::Read(cb))
        frames.push_back(*frame);
    EXPECT_GT(frames.size(), 0u);
    EXPECT_LT(frames.size(), 400u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i].Cycles, i);
    // Some 50 more failing polls, two failing calls each: still the one line.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ReadFailures(), 1);
    EXPECT_EQ(qorvel::Stop(cb), 1);
    EXPECT_EQ(qorvel::Close(cb), 1);
    auto log = LogAfterLoad();
    EXPECT_EQ(ReadFailures(), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "Device 0 exiting data thread"), log.end());
    EXPECT_EQ(log.back(), "Opened 0 device(s)");
}

TEST_F(Stream, ALastingUnplugIsLoggedAgainOncePerInterval)
{
    // A minute in the program; 150 ms here.
    qorvel::testing::SetRepeatedFailureInterval(std::chrono::milliseconds(150));
    Load("fault=unplug:100");
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_EQ(qorvel::Start(cb, 3), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadFailures() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto first = std::chrono::steady_clock::now();
    while (ReadFailures() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto third = std::chrono::steady_clock::now();
    qorvel::Stop(cb);
    qorvel::Close(cb);
    qorvel::testing::SetRepeatedFailureInterval(std::chrono::minutes(1));
    EXPECT_GE(ReadFailures(), 3);
    // Two intervals at least between the first line and the third (less the polling slack).
    EXPECT_GE(third - first, std::chrono::milliseconds(290));
}

TEST_F(Stream, EfficiencyOfAThousandFramesInFourThousandCalls)
{
    Load("speed=0.000001,fault=burst:1001");
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_NE(cb, nullptr);
    const TDataFrame* slot0 = cb->Ring.WriteSlot();
    ASSERT_EQ(qorvel::Start(cb, 3), 1);
    ASSERT_TRUE(WaitForLine("Device 0 data thread function: start command send success", 20000));
    ASSERT_TRUE(WaitForPublished(cb, slot0, 1000));
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(qorvel::Read(cb), nullptr) << i;
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(qorvel::Read(cb), nullptr) << i;
    ASSERT_EQ(qorvel::Stop(cb), 1);
    EXPECT_EQ(LogLines().back(), "- read 1000 data frames in 4000 calls (efficiency 25%)");
    qorvel::Close(cb);
}

TEST(ReadStatistics, Lines)
{
    struct TCase {
        std::uint32_t Delivered, Calls;
        const char* Line;
    };
    const TCase cases[] = {
        {0, 0, "- read 0 data frames in 0 calls (efficiency not measured)\n"},
        {1000, 4000, "- read 1000 data frames in 4000 calls (efficiency 25%)\n"},
        {2, 3, "- read 2 data frames in 3 calls (efficiency 67%)\n"},
        {1, 200, "- read 1 data frames in 200 calls (efficiency 1%)\n"},
        // Two hours at 1000 frames/s, read every 100 ms: the product needs 64 bits.
        {7200000, 72000, "- read 7200000 data frames in 72000 calls (efficiency 10000%)\n"},
        {5000000, 5000000, "- read 5000000 data frames in 5000000 calls (efficiency 100%)\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qorvel::ReadStatisticsLine(c.Delivered, c.Calls), c.Line);
}

} // namespace
