#pragma once
// A temporary program folder for device tests, with the device switches and the replay clock
// put back afterwards, and the stand-in drivers to copy into it.
#include "acquisition/devices/DeviceBase.h"
#include "acquisition/devices/EmuClock.h"
#include "shell/Paths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>

namespace pulvex::test {

class DeviceFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        FOldAppDir = AppDir;
        SetAppDir(Dir.path());
        FOld = {DeviceKind, IsECGDeviceL, IsEmulationDevice, IsDeviceWriteEmuData, DeviceFrequency};
        IsEmulationDevice = false;
        IsDeviceWriteEmuData = false;
    }
    void TearDown() override
    {
        SetEmuClock({});
        DeviceKind = FOld.Kind;
        IsECGDeviceL = FOld.ECGL;
        IsEmulationDevice = FOld.Emulation;
        IsDeviceWriteEmuData = FOld.Write;
        DeviceFrequency = FOld.Frequency;
        SetAppDir(FOldAppDir);
    }

    QString Path(const QString& name) const { return AppDir + name; }

    // Copies a built stand-in driver ("ok" or "nostop" folder) into the program folder.
    void InstallStandIn(const char* folder, const char* fileName)
    {
        const QString from = QStringLiteral(STANDIN_DIR "/%1/%2").arg(folder, fileName);
        ASSERT_TRUE(QFile::copy(from, Path(QString::fromLatin1(fileName)))) << from.toStdString();
    }

    // A millisecond clock the test moves by hand.
    void UseManualClock(std::uint32_t start)
    {
        Now = start;
        SetEmuClock([this] { return Now; });
    }

    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadFile(const QString& name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir Dir;
    std::uint32_t Now = 0;

private:
    struct {
        TDeviceKind Kind;
        bool ECGL, Emulation, Write;
        int Frequency;
    } FOld{};
    QString FOldAppDir;
};

// The stand-in driver a device object loaded, opened again by the test to reach its extra
// exports (the same path gives the same loaded instance).
class StandInControl {
public:
    explicit StandInControl(const QString& path)
        : FHandle(::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~StandInControl()
    {
        if (FHandle)
            ::dlclose(FHandle);
    }
    StandInControl(const StandInControl&) = delete;
    StandInControl& operator=(const StandInControl&) = delete;

    bool IsLoaded() const { return FHandle != nullptr; }
    void Setup(const char* text) { Call<void (*)(const char*)>("StandInSetup")(text); }
    int OpenDevices() { return Call<int (*)()>("StandInOpenDevices")(); }
    std::uint32_t LastMask() { return Call<std::uint32_t (*)()>("StandInLastMask")(); }
    double BeatTime(int k) { return Call<double (*)(int)>("StandInBeatTime")(k); }

private:
    template <typename F> F Call(const char* name)
    {
        return reinterpret_cast<F>(::dlsym(FHandle, name));
    }
    void* FHandle;
};

} // namespace pulvex::test
