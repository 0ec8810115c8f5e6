#include "platform/d2xx/D2xx.h"

#include "platform/d2xx/BridgeBackend.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

using d2xx::TBridgePort;

// Never destroyed: the driver may close its bridges from its own unload hook, after the
// static objects of this layer would otherwise be gone.
struct TPortRegistry {
    std::mutex Lock;
    std::unordered_set<TBridgePort*> Live;
};

TPortRegistry*& RegistrySlot()
{
    static auto* registry = new TPortRegistry;
    return registry;
}

TPortRegistry& Registry()
{
    return *RegistrySlot();
}

TBridgePort* Port(FT_HANDLE handle)
{
    auto& registry = Registry();
    std::lock_guard lock(registry.Lock);
    auto* port = static_cast<TBridgePort*>(handle);
    return registry.Live.count(port) ? port : nullptr;
}

} // namespace

void d2xx::ReleaseBridgeLayer()
{
    if (TPortRegistry* registry = RegistrySlot()) {
        for (TBridgePort* port : registry->Live)
            delete port;
        delete registry;
        RegistrySlot() = nullptr;
    }
    ReleaseSimulatorState();
    ReleaseFtdiBackend();
}

FT_STATUS FT_CreateDeviceInfoList(DWORD* lpdwNumDevs)
{
    if (!lpdwNumDevs)
        return FT_INVALID_PARAMETER;
    *lpdwNumDevs = 0;
    return d2xx::CurrentBackend()->CreateDeviceInfoList(*lpdwNumDevs);
}

FT_STATUS FT_ListDevices(void* pvArg1, void* pvArg2, DWORD dwFlags)
{
    if (dwFlags != (FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) || !pvArg2)
        return FT_NOT_SUPPORTED;
    auto* serial = static_cast<char*>(pvArg2);
    std::memset(serial, 0, 16);
    auto index = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(pvArg1));
    FT_STATUS status = d2xx::CurrentBackend()->SerialNumber(index, serial);
    serial[15] = '\0';
    return status;
}

FT_STATUS FT_OpenEx(void* pvArg1, DWORD dwFlags, FT_HANDLE* pHandle)
{
    if (!pHandle)
        return FT_INVALID_PARAMETER;
    *pHandle = nullptr;
    if (dwFlags != FT_OPEN_BY_SERIAL_NUMBER || !pvArg1)
        return FT_NOT_SUPPORTED;
    std::unique_ptr<TBridgePort> port;
    FT_STATUS status = d2xx::CurrentBackend()->OpenBySerial(static_cast<const char*>(pvArg1), port);
    if (status != FT_OK)
        return status;
    if (!port)
        return FT_OTHER_ERROR;
    auto& registry = Registry();
    std::lock_guard lock(registry.Lock);
    *pHandle = port.get();
    registry.Live.insert(port.release());
    return FT_OK;
}

FT_STATUS FT_SetBaudRate(FT_HANDLE ftHandle, ULONG dwBaudRate)
{
    auto* port = Port(ftHandle);
    return port ? port->SetBaudRate(dwBaudRate) : FT_INVALID_HANDLE;
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR uWordLength, UCHAR uStopBits,
                                    UCHAR uParity)
{
    auto* port = Port(ftHandle);
    return port ? port->SetDataCharacteristics(uWordLength, uStopBits, uParity) : FT_INVALID_HANDLE;
}

FT_STATUS FT_SetTimeouts(FT_HANDLE ftHandle, ULONG dwReadTimeout, ULONG dwWriteTimeout)
{
    auto* port = Port(ftHandle);
    return port ? port->SetTimeouts(dwReadTimeout, dwWriteTimeout) : FT_INVALID_HANDLE;
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE ftHandle, UCHAR ucLatency)
{
    auto* port = Port(ftHandle);
    return port ? port->SetLatencyTimer(ucLatency) : FT_INVALID_HANDLE;
}

FT_STATUS FT_Purge(FT_HANDLE ftHandle, ULONG dwMask)
{
    auto* port = Port(ftHandle);
    return port ? port->Purge(dwMask) : FT_INVALID_HANDLE;
}

FT_STATUS FT_Write(FT_HANDLE ftHandle, const void* lpBuffer, DWORD dwBytesToWrite,
                   DWORD* lpdwBytesWritten)
{
    DWORD written = 0;
    auto* port = Port(ftHandle);
    FT_STATUS status = FT_INVALID_HANDLE;
    if (port)
        status =
            lpBuffer || dwBytesToWrite == 0
                ? port->Write(static_cast<const std::uint8_t*>(lpBuffer), dwBytesToWrite, written)
                : FT_INVALID_PARAMETER;
    if (lpdwBytesWritten)
        *lpdwBytesWritten = written;
    return status;
}

FT_STATUS FT_Read(FT_HANDLE ftHandle, void* lpBuffer, DWORD dwBytesToRead, DWORD* lpdwBytesReturned)
{
    DWORD received = 0;
    auto* port = Port(ftHandle);
    FT_STATUS status = FT_INVALID_HANDLE;
    if (port)
        status = lpBuffer || dwBytesToRead == 0
                     ? port->Read(static_cast<std::uint8_t*>(lpBuffer), dwBytesToRead, received)
                     : FT_INVALID_PARAMETER;
    if (lpdwBytesReturned)
        *lpdwBytesReturned = received;
    return status;
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes)
{
    DWORD waiting = 0;
    auto* port = Port(ftHandle);
    FT_STATUS status = port ? port->GetQueueStatus(waiting) : FT_INVALID_HANDLE;
    if (dwRxBytes)
        *dwRxBytes = waiting;
    return status;
}

FT_STATUS FT_Close(FT_HANDLE ftHandle)
{
    std::unique_ptr<TBridgePort> port;
    {
        auto& registry = Registry();
        std::lock_guard lock(registry.Lock);
        auto it = registry.Live.find(static_cast<TBridgePort*>(ftHandle));
        if (it == registry.Live.end())
            return FT_INVALID_HANDLE;
        port.reset(*it);
        registry.Live.erase(it);
    }
    return FT_OK;
}
