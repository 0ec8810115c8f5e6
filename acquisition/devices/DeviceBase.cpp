#include "acquisition/devices/DeviceBase.h"

#include "platform/core/MessageBoxes.h"
#include "shell/Paths.h"

#include <QFile>

#include <dlfcn.h>

namespace pulvex {

namespace {
bool DriverTrue(std::int32_t result)
{
    return (result & 0xFF) != 0;
}
} // namespace

TDeviceBase::~TDeviceBase()
{
    UnloadDeviceDLL();
}

bool TDeviceBase::LoadDeviceDLL(bool /*IsEmulate*/)
{
    UnloadDeviceDLL();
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
        return false;
    }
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
