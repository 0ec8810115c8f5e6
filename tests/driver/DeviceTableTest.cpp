// Several devices, the table's numbering, the library's load and refusal.

#include "DriverFixture.h"

#include "platform/ipc/NamedLock.h"

#include <algorithm>

using Lines = std::vector<std::string>;

namespace {

class DeviceTable : public TDriverFixture {};

TEST_F(DeviceTable, FirstBridgeOfAnotherTypeIsClosedAndSecondOpens)
{
    Load("bridges=2,fault=wrongname:0");
    qorvel::DEVCB* cb = qorvel::Open(nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_TRUE(LinesMatch(
        {"Found 2 FTDI USB device(s)", "Device 0 serial number: QV3SIM00",
         "Found 2 FTDI USB device(s)", "Device 0: Name QORVEL2, Version 1.02, Date 15-04-2014",
         "Device 0 open error: unsupported device type",
         "Device 0 stop error: device is not running", "Device 0 close success",
         "Opened 0 device(s)", "Device 1 serial number: QV3SIM01", "Found 2 FTDI USB device(s)",
         "Device 0: Name QORVEL3, Version 1.02, Date 15-04-2014", "Device 0 open success",
         "Opened 1 device(s)"},
        LogAfterLoad()));
    EXPECT_STREQ(cb->SerialNumber, "QV3SIM01");
}

TEST_F(DeviceTable, NinthOpenIsRefusedWithoutTouchingBridges)
{
    Load("bridges=9");
    std::vector<qorvel::DEVCB*> open;
    for (int i = 0; i < 8; ++i) {
        open.push_back(qorvel::Open(nullptr));
        ASSERT_NE(open.back(), nullptr) << i;
    }
    auto before = LogLines().size();
    EXPECT_EQ(qorvel::Open(nullptr), nullptr);
    auto log = LogLines();
    EXPECT_TRUE(LinesMatch({"Device 8 open error: number of devices exceeds MAXDEVS parameter"},
                           Lines(log.begin() + static_cast<std::ptrdiff_t>(before), log.end())));
    for (auto* cb : open)
        EXPECT_EQ(qorvel::Close(cb), 1);
}

TEST_F(DeviceTable, SerialAlreadyOpenIsRefusedWithoutWaitingForTheLock)
{
    Load("fault=lockheld");
    // The lock is held from the first listing on, so an open that waited for it would
    // end in the lock's time-out, and say so in the log.
    d2xx::SetSimulatorConfig({});
    qorvel::DEVCB* cb = qorvel::Open("QV3SIM00");
    ASSERT_NE(cb, nullptr);
    d2xx::TSimulatorConfig held;
    ASSERT_TRUE(d2xx::ParseSimulatorConfig("fault=lockheld", held));
    d2xx::SetSimulatorConfig(held);
    EXPECT_EQ(qorvel::Open("QV3SIM00"), nullptr);
    EXPECT_EQ(LogLines().back(), "Device 1 open error: device is already opened");
    qorvel::Close(cb);
}

TEST_F(DeviceTable, ClosingTheFirstRenumbersTheSecond)
{
    Load("bridges=2");
    qorvel::DEVCB* first = qorvel::Open("QV3SIM00");
    qorvel::DEVCB* second = qorvel::Open("QV3SIM01");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(qorvel::Close(first), 1);
    EXPECT_EQ(qorvel::Stop(second), 0);
    auto log = LogLines();
    EXPECT_TRUE(LinesMatch({"Device 0 close success", "Opened 1 device(s)",
                            "Device 0 stop error: device is not running"},
                           Lines(log.end() - 3, log.end())));
    // A closed handle is no handle any more.
    EXPECT_EQ(qorvel::Close(first), 0);
    EXPECT_EQ(qorvel::Close(second), 1);
}

TEST_F(DeviceTable, UnloadClosesRunningDevices)
{
    Load("bridges=2");
    qorvel::DEVCB* first = qorvel::Open("QV3SIM00");
    qorvel::DEVCB* second = qorvel::Open("QV3SIM01");
    ASSERT_EQ(qorvel::Start(first, 3), 1);
    ASSERT_EQ(qorvel::Start(second, 1), 1);
    qorvel::Detach(); // joins both threads; the sanitizers see any block freed too early
    EXPECT_EQ(qorvel::Open(nullptr), nullptr);
}

class LibraryLoad : public TDriverFixture {};

TEST_F(LibraryLoad, OnlyTheLibrarysOwnFileNameLoads)
{
    struct TCase {
        const char* Path;
        bool Loads;
        const char* LogFile;
    };
    const TCase cases[] = {
        {"/opt/Pulvex/qorvel_v3.so", true, "qorvel_v3_0.log"},
        {"/opt/Pulvex/QORVEL_V3.SO", true, "QORVEL_V3_0.log"},
        {"qorvel_v3.so", true, "qorvel_v3_0.log"},
        {"/opt/Pulvex/qorvel_v3.dll", false, "qorvel_v3_0.log"},
        {"/opt/Pulvex/qorvel_v2.so", false, "qorvel_v2_0.log"},
        {"/opt/Pulvex/libqorvel_v3.so", false, "libqorvel_v3_0.log"},
        {nullptr, false, "qorvel_v3_0.log"},
    };
    d2xx::SetSimulatorConfig({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path ? c.Path : "null");
        EXPECT_EQ(qorvel::Attach(c.Path), c.Loads);
        EXPECT_EQ(std::filesystem::exists(Folder() / c.LogFile), c.Loads);
        qorvel::DEVCB* cb = qorvel::Open(nullptr);
        EXPECT_EQ(cb != nullptr, c.Loads);
        if (!c.Loads) {
            // Every export fails without a word.
            int dummy = 0;
            EXPECT_EQ(qorvel::Close(&dummy), 0);
            EXPECT_EQ(qorvel::Start(&dummy, 3), 0);
            EXPECT_EQ(qorvel::Stop(&dummy), 0);
            EXPECT_EQ(qorvel::Read(&dummy), nullptr);
            EXPECT_EQ(qorvel::QueryDevice(&dummy), nullptr);
            EXPECT_EQ(qorvel::QueryChannel(&dummy, 0), nullptr);
            for (const auto& entry : std::filesystem::directory_iterator(Folder()))
                EXPECT_NE(entry.path().extension(), ".log") << entry.path();
        }
        qorvel::Detach();
        std::filesystem::remove(Folder() / c.LogFile);
    }
}

TEST_F(LibraryLoad, UncreatableOpenLockRefusesTheLoad)
{
    ipc::SetNamedLockFolder((Folder() / "missing").string());
    d2xx::SetSimulatorConfig({});
    EXPECT_FALSE(qorvel::Attach("/opt/Pulvex/qorvel_v3.so"));
    EXPECT_EQ(qorvel::Open(nullptr), nullptr);
    auto log = LogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "Driver loading error: CreateMutex failed");
}

TEST_F(LibraryLoad, LoadTruncatesTheLog)
{
    Load();
    qorvel::Close(nullptr);
    qorvel::Detach();
    ASSERT_TRUE(qorvel::Attach("/opt/Pulvex/qorvel_v3.so"));
    EXPECT_EQ(LogLines().size(), 1u);
}

} // namespace
