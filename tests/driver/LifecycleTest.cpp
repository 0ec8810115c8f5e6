// The driver's exports over the simulated device: each failure with the fault that causes
// it, the export's result and the exact log.

#include "DriverFixture.h"

#include "driver/DriverFaults.h"
#include "platform/d2xx/SimulatorConfig.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using qorvel::testing::TFailPoint;
using Lines = std::vector<std::string>;

namespace {

const Lines OpenPrefix = {
    "Found 1 FTDI USB device(s)",
    "Device 0 serial number: QV3SIM00",
    "Found 1 FTDI USB device(s)",
};

const Lines OpenSuccess = {
    "Device 0: Name QORVEL3, Version 1.02, Date 15-04-2014",
    "Device 0 open success",
    "Opened 1 device(s)",
};

// A failed open after the device was counted: Close runs on it.
const Lines ClosedAgain = {
    "Device 0 stop error: device is not running",
    "Device 0 close success",
    "Opened 0 device(s)",
};

Lines Join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct TOpenCase {
    const char* Name;
    const char* Simulator;
    TFailPoint Fail;
    bool Opens;
    Lines Log;
};

void PrintTo(const TOpenCase& c, std::ostream* out)
{
    *out << c.Name;
}

class OpenFailures : public TDriverFixture, public ::testing::WithParamInterface<TOpenCase> {};

const TOpenCase OpenCases[] = {
    {"NoBridge",
     "fault=nobridge",
     TFailPoint::None,
     false,
     {"Device 0 open error: no USB devices found"}},
    {"ListFails",
     "fault=listfail",
     TFailPoint::None,
     false,
     {"Device 0 open error: FT_CreateDeviceInfoList failed"}},
    {"SerialUnreadable",
     "fault=serial",
     TFailPoint::None,
     false,
     {"Found 1 FTDI USB device(s)", "Device 0 open error: FT_ListDevices failed"}},
    {"OpenRefused", "fault=open", TFailPoint::None, false,
     Join({OpenPrefix, {"Device 0 open error: FT_Open failed"}})},
    {"BaudRefused", "fault=baud", TFailPoint::None, false,
     Join({OpenPrefix, {"Device 0 open error: FT_SetBaudRate failed"}})},
    {"DataCharacteristicsRefused", "fault=data", TFailPoint::None, false,
     Join({OpenPrefix, {"Device 0 open error: FT_SetDataCharacterictics failed"}})},
    {"TimeoutsRefused", "fault=timeouts", TFailPoint::None, false,
     Join({OpenPrefix, {"Device 0 open error: FT_SetTimeouts failed"}})},
    {"LatencyRefused", "fault=latency", TFailPoint::None, false,
     Join({OpenPrefix, {"Device 0 open error: FT_SetLatencyTimer failed"}})},
    {"ControlBlockNotAllocated", "1", TFailPoint::ControlBlock, false,
     Join({OpenPrefix, {"Device 0 open error: DEVCB memory allocation failed"}})},
    {"RingNotAllocated", "1", TFailPoint::FrameRing, false,
     Join({OpenPrefix, {"Device 0 open error: DATAFRAME memory allocation error"}})},
    {"QueryWriteFails", "fault=querywrite", TFailPoint::None, false,
     Join({OpenPrefix,
           {"Device 0 QueryDevice error: FT_Write returned: Input/output error",
            "Device 0 open error: QueryDevice failed"},
           ClosedAgain})},
    {"QueryReadFails", "fault=queryread", TFailPoint::None, false,
     Join({OpenPrefix,
           {"Device 0 QueryDevice error: FT_Read returned: Input/output error",
            "Device 0 open error: QueryDevice failed"},
           ClosedAgain})},
    {"ShortReply", "fault=short", TFailPoint::None, false,
     Join({OpenPrefix,
           {"Device 0 QueryDevice error: invalid DEVINFO data size",
            "Device 0 open error: QueryDevice failed"},
           ClosedAgain})},
    {"LongReply", "fault=long", TFailPoint::None, false,
     Join({OpenPrefix,
           {"Device 0 QueryDevice error: invalid DEVINFO data size",
            "Device 0 open error: QueryDevice failed"},
           ClosedAgain})},
    {"MarkerInsidePair", "fault=markerinpair", TFailPoint::None, false,
     Join({OpenPrefix,
           {"Device 0 QueryDevice error: invalid DEVINFO data size",
            "Device 0 open error: QueryDevice failed"},
           ClosedAgain})},
    {"MarkersBetweenPairs", "fault=markers", TFailPoint::None, true,
     Join({OpenPrefix, OpenSuccess})},
    {"WrongName", "fault=wrongname", TFailPoint::None, false,
     Join({OpenPrefix,
           {"Device 0: Name QORVEL2, Version 1.02, Date 15-04-2014",
            "Device 0 open error: unsupported device type"},
           ClosedAgain})},
    // Eight name bytes without a terminator: read as eight characters, nothing more.
    {"NameFillsEightBytes", "fault=longname", TFailPoint::None, false,
     Join({OpenPrefix,
           {"Device 0: Name QORVEL3X, Version 1.02, Date 15-04-2014",
            "Device 0 open error: unsupported device type"},
           ClosedAgain})},
    {"OpenLockHeld", "fault=lockheld", TFailPoint::None, false,
     Join({OpenPrefix, {"Device 0 open error: mutex waiting timeout or failed"}})},
};

TEST_P(OpenFailures, ResultAndLog)
{
    const auto& c = GetParam();
    Load(c.Simulator);
    qorvel::testing::FailNext(c.Fail);
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    qorvel::testing::FailNext(TFailPoint::None);
    EXPECT_EQ(cb != nullptr, c.Opens);
    EXPECT_TRUE(LinesMatch(c.Log, LogAfterLoad()));
    if (cb) {
        EXPECT_EQ(qorvel::Close(cb), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Driver, OpenFailures, ::testing::ValuesIn(OpenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TStartCase {
    const char* Name;
    const char* Simulator;
    TFailPoint Fail;
    std::uint32_t Mask;
    Lines Log;
};

void PrintTo(const TStartCase& c, std::ostream* out)
{
    *out << c.Name;
}

class StartFailures : public TDriverFixture, public ::testing::WithParamInterface<TStartCase> {};

const TStartCase StartCases[] = {
    {"MaskWriteFails",
     "fault=maskwrite",
     TFailPoint::None,
     3,
     {"Device 0 start error: FT_Write returned: Input/output error"}},
    {"MaskReadFails",
     "fault=maskread",
     TFailPoint::None,
     3,
     {"Device 0 start error: FT_Read returned: Input/output error"}},
    {"NoReply",
     "fault=masknoreply",
     TFailPoint::None,
     3,
     {"Device 0 start error: no reply from device"}},
    {"MaskRefused",
     "fault=maskrefused",
     TFailPoint::None,
     3,
     {"Device 0 start error: setting channel mask failed"}},
    {"ThreadNotCreated",
     "1",
     TFailPoint::ThreadCreation,
     3,
     {"Device 0 start error: CreateThread failed"}},
    {"EmptyMask", "1", TFailPoint::None, 0, {"Device 0 start error: no channel selected"}},
    // Channel 2 does not exist on a two-channel device, channel 16 cannot be told.
    {"NoExistingChannel",
     "1",
     TFailPoint::None,
     0x10004,
     {"Device 0 start error: no channel selected"}},
};

TEST_P(StartFailures, ResultLogAndStillStartable)
{
    const auto& c = GetParam();
    Load(c.Simulator);
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_NE(cb, nullptr);
    qorvel::testing::FailNext(c.Fail);
    EXPECT_EQ(qorvel::Start(cb, c.Mask), 0);
    qorvel::testing::FailNext(TFailPoint::None);
    EXPECT_TRUE(LinesMatch(Join({OpenPrefix, OpenSuccess, c.Log}), LogAfterLoad()));
    // A failed start leaves the device open and not running.
    EXPECT_EQ(qorvel::Read(cb), nullptr);
    EXPECT_EQ(qorvel::Stop(cb), 0);
    EXPECT_EQ(LogLines().back(), "Device 0 stop error: device is not running");
    EXPECT_EQ(qorvel::Close(cb), 1);
}

INSTANTIATE_TEST_SUITE_P(Driver, StartFailures, ::testing::ValuesIn(StartCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TChannelCase {
    const char* Name;
    const char* Simulator;
    std::uint32_t Channel;
    const char* Line;
};

void PrintTo(const TChannelCase& c, std::ostream* out)
{
    *out << c.Name;
}

class QueryChannelFailures : public TDriverFixture,
                             public ::testing::WithParamInterface<TChannelCase> {};

const TChannelCase ChannelCases[] = {
    {"WriteFails", "fault=chanwrite", 1,
     "Device 0 QueryChannel error: FT_Write returned: Input/output error"},
    {"ReadFails", "fault=chanread", 1,
     "Device 0 QueryChannel error: FT_Read returned: Input/output error"},
    {"ShortReply", "fault=chanshort", 1, "Device 0 QueryChannel error: invalid CHANINFO data size"},
    {"ChannelCountAsNumber", "1", 2, "Device 0 QueryChannel error: invalid channel number"},
    // More channels than the control block describes: the table ends at 32.
    {"BeyondTheTable", "channels=40", 32, "Device 0 QueryChannel error: invalid channel number"},
};

TEST_P(QueryChannelFailures, ResultAndLog)
{
    const auto& c = GetParam();
    Load(c.Simulator);
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(qorvel::QueryChannel(cb, c.Channel), nullptr);
    EXPECT_TRUE(LinesMatch(Join({OpenPrefix, OpenSuccess, {c.Line}}), LogAfterLoad()));
    EXPECT_EQ(qorvel::Close(cb), 1);
}

INSTANTIATE_TEST_SUITE_P(Driver, QueryChannelFailures, ::testing::ValuesIn(ChannelCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Thread failures: Start has returned 1 already; the device stops running on its own.
struct TThreadCase {
    const char* Name;
    const char* Simulator;
    TFailPoint Fail;
    Lines ThreadLog;
};

void PrintTo(const TThreadCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ThreadFailures : public TDriverFixture, public ::testing::WithParamInterface<TThreadCase> {};

const TThreadCase ThreadCases[] = {
    {"StartCommandNotWritten",
     "fault=startwrite",
     TFailPoint::None,
     {"Device 0 entering data thread",
      "Device 0 thread function error: FT_Write returned: Input/output error"}},
    {"BufferNotAllocated",
     "1",
     TFailPoint::ThreadBuffer,
     {"Device 0 entering data thread",
      "Device 0 data thread function error: memory allocation failed"}},
    {"StopEventNotCreated",
     "1",
     TFailPoint::StopEvent,
     {"Device 0 entering data thread", "Device 0 data thread function error: CreateEvent failed"}},
};

TEST_P(ThreadFailures, DeviceEndsNotRunning)
{
    const auto& c = GetParam();
    Load(c.Simulator);
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_NE(cb, nullptr);
    qorvel::testing::FailNext(c.Fail);
    EXPECT_EQ(qorvel::Start(cb, 3), 1);
    ASSERT_TRUE(WaitForLine(c.ThreadLog.back(), 20000));
    for (int i = 0; i < 4000 && cb->Running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(qorvel::Stop(cb), 0);
    EXPECT_TRUE(LinesMatch(Join({OpenPrefix,
                                 OpenSuccess,
                                 {"Device 0 Start success"},
                                 c.ThreadLog,
                                 {"Device 0 stop error: device is not running"}}),
                           HostLinesFirst(LogAfterLoad())));
    // It can start again.
    qorvel::testing::FailNext(TFailPoint::None);
    d2xx::SetSimulatorConfig({});
    EXPECT_EQ(qorvel::Start(cb, 3), 1);
    EXPECT_EQ(qorvel::Close(cb), 1);
}

INSTANTIATE_TEST_SUITE_P(Driver, ThreadFailures, ::testing::ValuesIn(ThreadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Frames until the ring is empty.
std::vector<TDataFrame> Drain(qorvel::DEVCB* cb)
{
    std::vector<TDataFrame> frames;
    while (TDataFrame* frame = qorvel::Read(cb))
        frames.push_back(*frame);
    return frames;
}

class Lifecycle : public TDriverFixture {};

TEST_F(Lifecycle, SuccessPathLogsEveryStep)
{
    Load("speed=2");
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(static_cast<void*>(qorvel::QueryDevice(cb)), static_cast<void*>(cb));
    EXPECT_EQ(qorvel::Read(cb), nullptr); // never started
    ASSERT_EQ(qorvel::Start(cb, 3), 1);
    std::vector<TDataFrame> frames;
    // Until enough frames came, however slow a loaded machine makes the thread.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (frames.size() <= 300 && std::chrono::steady_clock::now() < until) {
        auto more = Drain(cb);
        frames.insert(frames.end(), more.begin(), more.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(qorvel::Stop(cb), 1);
    ASSERT_EQ(qorvel::Close(cb), 1);

    ASSERT_GT(frames.size(), 300u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].Cycles, i);
        // The first frame after a start only brings the decoder in step.
        ASSERT_EQ(frames[i].Values[0], static_cast<float>((i + 1) % 4096));
        ASSERT_GE(frames[i].Values[1], 0.0f);
        ASSERT_LE(frames[i].Values[1], 4095.0f);
        for (int ch = 2; ch < 32; ++ch)
            ASSERT_TRUE(AllOnes(frames[i].Values[ch]));
    }
    auto log = LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(LinesMatch({"Driver loaded #-#-# at #:#:#"}, {log.front()}));
    EXPECT_TRUE(LinesMatch(
        Join({OpenPrefix,
              OpenSuccess,
              {"Device 0 Start success", "Device 0 entering data thread",
               "Device 0 data thread function: start command send success",
               "Device 0 exiting data thread", "- frames lost due to synchronization problems: 0",
               "- frames lost due to buffer overflow: 0", "- maximum bytes returned by FTRead: #",
               "Device 0 Stop success",
               "- read " + std::to_string(frames.size()) +
                   " data frames in # calls (efficiency #%)"},
              ClosedAgain}),
        HostLinesFirst(LogAfterLoad())));
}

TEST_F(Lifecycle, InvalidHandles)
{
    Load();
    int dummy = 0;
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(&dummy)}) {
        EXPECT_EQ(qorvel::Close(handle), 0);
        EXPECT_EQ(qorvel::Stop(handle), 0);
        EXPECT_EQ(qorvel::Start(handle, 3), 0);
        EXPECT_EQ(qorvel::Read(handle), nullptr);
        EXPECT_EQ(qorvel::QueryDevice(handle), nullptr);
        EXPECT_EQ(qorvel::QueryChannel(handle, 0), nullptr);
    }
    Lines once = {"Device ? close error: invalid device handle",
                  "Device ? close error: invalid device handle",
                  "Device ? start error: invalid device handle",
                  "Device ? read error: invalid device handle",
                  "Device ? QueryDevice error: invalid device handle",
                  "Device ? QueryChannel error: invalid device handle"};
    EXPECT_TRUE(LinesMatch(Join({once, once}), LogAfterLoad()));
}

TEST_F(Lifecycle, QueriesWhileRunningAreRefusedAndSendNothing)
{
    Load();
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_NE(cb, nullptr);
    auto* channel = qorvel::QueryChannel(cb, 1);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(channel->Data)), "Pulse wave");
    EXPECT_EQ(qorvel::QueryChannel(cb, 2), nullptr);
    ASSERT_EQ(qorvel::Start(cb, 3), 1);
    auto sent = d2xx::SimulatorCommands().size();
    EXPECT_EQ(qorvel::QueryDevice(cb), nullptr);
    EXPECT_EQ(qorvel::QueryChannel(cb, 0), nullptr);
    ASSERT_EQ(qorvel::Stop(cb), 1);
    auto commands = d2xx::SimulatorCommands();
    // Only the thread's own start and stop bytes went out after the start.
    for (std::size_t i = sent; i < commands.size(); ++i)
        EXPECT_TRUE(commands[i] == 0xC0 || commands[i] == 0xD0) << int(commands[i]);
    EXPECT_EQ(commands.back(), 0xD0);
    auto log = LogAfterLoad();
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Device 0 QueryChannel error: invalid channel number"),
        log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Device 0 QueryDevice error: device is busy"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Device 0 QueryChannel error: device is busy"),
              log.end());
    qorvel::Close(cb);
}

} // namespace
