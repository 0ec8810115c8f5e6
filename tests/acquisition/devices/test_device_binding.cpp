// Loading and binding the driver library, and opening its device.
#include "DeviceTestSupport.h"

#include "acquisition/devices/Device.h"
#include "acquisition/devices/DeviceMini.h"
#include "acquisition/devices/DevicePPG.h"
#include "platform/core/MessageBoxes.h"

#include <QDir>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pulvex::test {
namespace {

class DeviceBindingTest : public DeviceFolderTest {
protected:
    RecordingMessageBoxes Boxes;
    ScopedMessageBoxes ScopedBoxes{&Boxes};
};

TEST_F(DeviceBindingTest, DriverFileMissingIsSilentAndOpenFailsAlsoInEmulation)
{
    // Replay files present, so only the missing driver stops the replay.
    WriteFile("emulation.txt", "1\r\n");
    WriteFile("device_mini.emu", "800\r\n");
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<TDeviceBase>()>>> kinds =
        {
            {"ECG 512",
             [] {
                 IsECGDeviceL = false;
                 return std::make_unique<TDevice>();
             }},
            {"ECG 1024",
             [] {
                 IsECGDeviceL = true;
                 return std::make_unique<TDevice>();
             }},
            {"PPG", [] { return std::make_unique<TDevice_PPG>(); }},
            {"RR", [] { return std::make_unique<TDeviceMini>(); }},
        };
    for (const auto& [name, create] : kinds) {
        for (bool emulate : {false, true}) {
            IsEmulationDevice = emulate;
            auto device = create();
            EXPECT_FALSE(device->IsDLLLoaded) << name;
            EXPECT_FALSE(device->Open()) << name << " emulation " << emulate;
            float t, v, pv, pt, pe;
            EXPECT_FALSE(device->Read(t, v, pv, pt, pe)) << name;
            EXPECT_TRUE(device->Close());
        }
    }
    EXPECT_TRUE(Boxes.requests.isEmpty());
}

// Without the program's folder no driver is looked for elsewhere: neither by its bare
// name on the library path nor in the folder the program was started from.
TEST_F(DeviceBindingTest, NoDriverIsLoadedWithoutTheProgramsFolder)
{
    InstallStandIn("ok", "qorvel_v2.so");
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    IsECGDeviceL = false;
    for (const QString& folder : {QString(), QStringLiteral("./")}) {
        AppDir = folder;
        TDevice device;
        EXPECT_FALSE(device.IsDLLLoaded) << "program folder \"" << folder.toStdString() << '"';
    }
    QDir::setCurrent(started);
    EXPECT_TRUE(Boxes.requests.isEmpty());
}

TEST_F(DeviceBindingTest, MissingExportShowsOneBoxWithTheLoaderText)
{
    InstallStandIn("nostop", "tressly.so");
    TDeviceMini device;
    EXPECT_FALSE(device.IsDLLLoaded);
    EXPECT_EQ(device.DLLHandle, nullptr);
    ASSERT_EQ(Boxes.requests.size(), 1);
    const MessageRequest& box = Boxes.requests[0];
    EXPECT_EQ(box.caption, QStringLiteral("Error"));
    EXPECT_EQ(box.buttons, mbOK);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error Load Proc -Stop; ")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Stop"), Qt::CaseSensitive));
    EXPECT_GT(box.text.size(), QStringLiteral("Error Load Proc -Stop; ").size());
    EXPECT_FALSE(device.Open());
    EXPECT_EQ(Boxes.requests.size(), 1);
}

TEST_F(DeviceBindingTest, AllBoundOpensStartsAndClosesTheDevice)
{
    InstallStandIn("ok", "tressly.so");
    auto device = std::make_unique<TDeviceMini>();
    StandInControl driver(Path("tressly.so"));
    ASSERT_TRUE(driver.IsLoaded());
    EXPECT_TRUE(device->IsDLLLoaded);
    EXPECT_EQ(DeviceFrequency, 500);
    EXPECT_EQ(DeviceDLLName, QStringLiteral("tressly.so"));
    driver.Setup("speed=0");
    ASSERT_TRUE(device->Open());
    EXPECT_EQ(driver.OpenDevices(), 1);
    EXPECT_EQ(driver.LastMask(), 1u);
    EXPECT_NE(device->DeviceHandle, NoDeviceHandle);
    // Reopening closes the earlier device first.
    ASSERT_TRUE(device->Open());
    EXPECT_EQ(driver.OpenDevices(), 1);
    device->Close();
    EXPECT_EQ(device->DeviceHandle, NoDeviceHandle);
    EXPECT_EQ(driver.OpenDevices(), 0);
    ASSERT_TRUE(device->Open());
    device.reset(); // destroying an open device closes it before the driver goes
    EXPECT_EQ(driver.OpenDevices(), 0);
    EXPECT_TRUE(Boxes.requests.isEmpty());
}

TEST_F(DeviceBindingTest, FailedOpenOrStartLeavesNoDeviceOpen)
{
    InstallStandIn("ok", "tressly.so");
    TDeviceMini device;
    StandInControl driver(Path("tressly.so"));
    // A null handle is "no device" too; a failed Start closes the device it opened; Start's
    // result counts by its low byte only (the stand-in reports failure as 0x100).
    for (const char* setup : {"open=null", "open=ones", "start=fail"}) {
        driver.Setup(setup);
        EXPECT_FALSE(device.Open()) << setup;
        EXPECT_EQ(device.DeviceHandle, NoDeviceHandle) << setup;
        EXPECT_EQ(driver.OpenDevices(), 0) << setup;
        float value, time;
        EXPECT_FALSE(device.Read(value, time)) << setup;
    }
}

TEST_F(DeviceBindingTest, MiniDeviceReadsIntervalsAndTheirRunningSum)
{
    InstallStandIn("ok", "tressly.so");
    TDeviceMini device;
    StandInControl driver(Path("tressly.so"));
    driver.Setup("speed=0,frames=3");
    ASSERT_TRUE(device.Open());
    float sum = 0;
    for (int k = 0; k < 3; ++k) {
        float value = 0, time = -1;
        ASSERT_TRUE(device.Read(value, time));
        EXPECT_FLOAT_EQ(value, std::round((driver.BeatTime(k + 1) - driver.BeatTime(k)) * 1000));
        EXPECT_FLOAT_EQ(time, sum);
        sum += value;
    }
    float value, time;
    EXPECT_FALSE(device.Read(value, time));
}

} // namespace
} // namespace pulvex::test
