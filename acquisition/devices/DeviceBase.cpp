#include "acquisition/devices/DeviceBase.h"

#include "platform/core/DataFiles.h"
#include "platform/core/MessageBoxes.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace pulvex {

namespace {
bool DriverTrue(std::int32_t result)
{
    return (result & 0xFF) != 0;
}

TDeviceOpenFailure g_lastOpenFailure = TDeviceOpenFailure::Unknown;

// The driver logs into the current folder, under its own file name with "_0.log"
// in place of its extension; its last open error says why.
TDeviceOpenFailure OpenFailureInLog(const QString& driverFileName)
{
    const qsizetype dot = driverFileName.lastIndexOf(u'.');
    const QString log =
        (dot > 0 ? driverFileName.left(dot) : driverFileName) + QStringLiteral("_0.log");
    QByteArray bytes;
    if (!ReadSettingsFile(log, bytes))
        return TDeviceOpenFailure::Unknown;
    const qsizetype at = bytes.lastIndexOf("open error: ");
    if (at < 0)
        return TDeviceOpenFailure::Unknown;
    const QByteArray line = bytes.mid(at, bytes.indexOf('\n', at) - at);
    if (line.contains("no USB devices found"))
        return TDeviceOpenFailure::NoDevice;
    // A bridge listed but not opened, or whose serial number could not be read
    // (which opens it too): the user may not use the USB device.
    if (line.contains("FT_Open failed") || line.contains("FT_ListDevices failed"))
        return TDeviceOpenFailure::NoAccess;
    return TDeviceOpenFailure::Unknown;
}
} // namespace

TDeviceOpenFailure LastDeviceOpenFailure()
{
    return g_lastOpenFailure;
}

TDeviceBase::~TDeviceBase()
{
    UnloadDeviceDLL();
}

bool TDeviceBase::LoadDeviceDLL(bool /*IsEmulate*/)
{
    UnloadDeviceDLL();
    // Only from the program's own folder: a bare name would be searched on the library
    // path, a relative one in the current folder, where anyone may have put a file.
    if (!QDir::isAbsolutePath(AppDir))
        return false;
    const QByteArray path = QFile::encodeName(AppDir + DeviceDLLName);
    // RTLD_LOCAL: the ECG and oximeter drivers export the same five names.
    DLLHandle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!DLLHandle) {
        ::dlerror(); // the program stays silent about a missing driver
        return false;
    }
    void* entries[5] = {};
    static constexpr const char* Names[5] = {"Open", "Close", "Start", "Stop", "Read"};
    for (int i = 0; i < 5; ++i)
        if (!BindDLLProc(DLLHandle, entries[i], Names[i])) {
            UnloadDeviceDLL();
            return false;
        }
    _Open = reinterpret_cast<TDLLOpen>(entries[0]);
    _Close = reinterpret_cast<TDLLClose>(entries[1]);
    _Start = reinterpret_cast<TDLLStart>(entries[2]);
    _Stop = reinterpret_cast<TDLLStop>(entries[3]);
    _Read = reinterpret_cast<TDLLRead>(entries[4]);
    return true;
}

void TDeviceBase::UnloadDeviceDLL()
{
    if (DLLHandle)
        ::dlclose(DLLHandle);
    DLLHandle = nullptr;
    _Open = nullptr;
    _Close = nullptr;
    _Start = nullptr;
    _Stop = nullptr;
    _Read = nullptr;
    IsDLLLoaded = false;
}

bool TDeviceBase::BindDLLProc(void* Module, void*& Entry, const char* Name)
{
    ::dlerror();
    Entry = ::dlsym(Module, Name);
    if (Entry)
        return true;
    const char* error = ::dlerror();
    ShowMessage(MsgKind::Plain, QStringLiteral("Error"),
                QStringLiteral("Error Load Proc -") + QString::fromLatin1(Name) +
                    QStringLiteral("; ") +
                    (error ? QString::fromLocal8Bit(error) : QStringLiteral("not found")));
    return false;
}

bool TDeviceBase::OpenDriverDevice(std::uint32_t Mask)
{
    if (!_Open || !_Start)
        return false;
    void* handle = _Open(nullptr);
    DeviceHandle = reinterpret_cast<TDeviceHandle>(handle);
    // A null handle is the driver's own word for "no device", as all ones is the program's.
    if (!handle || DeviceHandle == NoDeviceHandle) {
        DeviceHandle = NoDeviceHandle;
        g_lastOpenFailure = OpenFailureInLog(DeviceDLLName);
        return false;
    }
    g_lastOpenFailure = TDeviceOpenFailure::Unknown;
    FDriverOpen = true;
    if (!DriverTrue(_Start(handle, Mask))) {
        CloseDriverDevice(); // or the device and its bridge stay open for nobody
        return false;
    }
    return true;
}

void TDeviceBase::CloseDriverDevice()
{
    if (!FDriverOpen)
        return;
    void* handle = reinterpret_cast<void*>(DeviceHandle);
    _Stop(handle);
    _Close(handle);
    FDriverOpen = false;
    DeviceHandle = NoDeviceHandle;
}

const TDataFrame* TDeviceBase::ReadDriverFrame()
{
    if (!FDriverOpen || !_Read)
        return nullptr;
    return _Read(reinterpret_cast<void*>(DeviceHandle));
}

} // namespace pulvex
