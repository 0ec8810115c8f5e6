// Device detection over the program's own device objects: the stand-in ECG drivers and the
// built pulse-oximeter driver with its simulated device, each present in the program
// folder or not.
#include "acquisition/devices/Device.h"
#include "acquisition/devices/DeviceFactory.h"
#include "acquisition/devices/DevicePPG.h"
#include "sessions/monitor/DeviceDetection.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace pulvex;

namespace {

struct DriverCase {
    const char* what;
    const char* configured; // "DeviceType" before
    bool ecgDeviceL;        // the switch before
    bool standard, l, ppg;  // drivers in the program folder (the pulse oximeter's with a device)
    bool ppgWithoutDevice;  // its driver there, but no device attached
    bool opened;
    TDeviceKind kind;
    bool ecgL;
    const char* written; // "DeviceType" after
};

QByteArray ReadAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DetectionOverDrivers, FindsTheAttachedDevice)
{
    const DriverCase cases[] = {
        {"PPG configured, ECG on the standard driver", "PPG", false, true, false, false, false,
         true, dtECG, false, "ECG_QVL"},
        {"L configured and there", "ECG_QVL_L", true, true, true, true, false, true, dtECG, true,
         "ECG_QVL_L"},
        {"standard configured, only the pulse oximeter", "ECG_QVL", false, false, false, true,
         false, true, dtPPG, true, "PPG"},
        {"pulse oximeter's driver without its device, L driver there", "PPG", false, false, true,
         false, true, true, dtECG, true, "ECG_QVL_L"},
        {"no driver at all", "ECG_QVL", false, false, false, false, false, false, dtPPG, true,
         "ECG_QVL"},
    };
    const TDeviceKind oldKind = DeviceKind;
    const bool oldL = IsECGDeviceL;
    const QString oldAppDir = AppDir;
    const auto oldCwd = std::filesystem::current_path();
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        SetAppDir(dir.path());
        // The drivers write their logs into the current folder.
        std::filesystem::current_path(dir.path().toStdString());
        if (c.standard) {
            ASSERT_TRUE(QFile::copy(STANDIN_QORVEL_V2, AppDir + "qorvel_v2.so"));
        }
        if (c.l) {
            ASSERT_TRUE(QFile::copy(STANDIN_DASKEL, AppDir + "daskel.so"));
        }
        if (c.ppg || c.ppgWithoutDevice) {
            ASSERT_TRUE(QFile::copy(PULVEX_APP_DIR "/qorvel_v3.so", AppDir + "qorvel_v3.so"));
            ::setenv("QORVEL3_SIMULATOR", c.ppg ? "1" : "fault=nobridge", 1);
        } else {
            ::unsetenv("QORVEL3_SIMULATOR");
        }
        const QString options = AppDir + "options.ini";
        const QByteArray before =
            QByteArray("BeepSound=beep004.wav\r\nDeviceType=") + c.configured + "\r\n";
        {
            QFile f(options);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        DeviceKind = QByteArray(c.configured) == "PPG" ? dtPPG : dtECG;
        IsECGDeviceL = c.ecgDeviceL;

        auto device = DetectDevice([](TDeviceKind kind) { return CreateDevice(kind); }, options);

        EXPECT_EQ(device != nullptr, c.opened);
        EXPECT_EQ(DeviceKind, c.kind);
        EXPECT_EQ(IsECGDeviceL, c.ecgL);
        if (device && c.kind == dtPPG) {
            EXPECT_NE(dynamic_cast<TDevice_PPG*>(device.get()), nullptr);
        }
        if (device && c.kind == dtECG) {
            EXPECT_NE(dynamic_cast<TDevice*>(device.get()), nullptr);
            EXPECT_EQ(DeviceFrequency, c.ecgL ? 1024 : 512);
        }
        EXPECT_EQ(ReadAll(options),
                  QByteArray("BeepSound=beep004.wav\r\nDeviceType=") + c.written + "\r\n");
        if (device)
            device->Close();
        device.reset();
    }
    ::unsetenv("QORVEL3_SIMULATOR");
    std::filesystem::current_path(oldCwd);
    SetAppDir(oldAppDir);
    DeviceKind = oldKind;
    IsECGDeviceL = oldL;
}
