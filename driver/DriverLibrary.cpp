#include "driver/DriverFaults.h"
#include "driver/DriverLog.h"
#include "driver/DriverState.h"
#include "driver/QorvelDriver.h"
#include "platform/d2xx/BridgeBackend.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace qorvel {

namespace {

constexpr int OpenLockWaitMs = 3000;

bool SameFileName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

void RemoveFromTable(int index)
{
    auto& table = Driver().Table;
    for (int i = index; i + 1 < table.Count; ++i)
        table.Devices[i] = table.Devices[i + 1];
    --table.Count;
    table.Devices[table.Count] = nullptr;
}

// Steps 5 to 14 of an open by serial number, with the open lock held throughout.
DEVCB* OpenLocked(const char* serialNumber, int n)
{
    auto& table = Driver().Table;
    DEVCB* cb =
        testing::ShouldFail(testing::TFailPoint::ControlBlock) ? nullptr : new (std::nothrow) DEVCB;
    if (!cb) {
        LogPrintf("Device %d open error: DEVCB memory allocation failed\n", n);
        return nullptr;
    }
    table.Devices[n] = cb;
    std::strncpy(cb->SerialNumber, serialNumber, sizeof cb->SerialNumber - 1);
    auto fail = [&](const char* line, bool closeUsb) -> DEVCB* {
        LogPrintf(line, n);
        if (closeUsb)
            FT_Close(cb->UsbHandle);
        table.Devices[n] = nullptr;
        delete cb;
        return nullptr;
    };
    if (FT_OpenEx(const_cast<char*>(serialNumber), FT_OPEN_BY_SERIAL_NUMBER, &cb->UsbHandle) !=
        FT_OK)
        return fail("Device %d open error: FT_Open failed\n", false);
    if (FT_SetBaudRate(cb->UsbHandle, 125000) != FT_OK)
        return fail("Device %d open error: FT_SetBaudRate failed\n", true);
    if (FT_SetDataCharacteristics(cb->UsbHandle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE) !=
        FT_OK)
        return fail("Device %d open error: FT_SetDataCharacterictics failed\n", true);
    if (FT_SetTimeouts(cb->UsbHandle, 100, 100) != FT_OK)
        return fail("Device %d open error: FT_SetTimeouts failed\n", true);
    if (FT_SetLatencyTimer(cb->UsbHandle, 10) != FT_OK)
        return fail("Device %d open error: FT_SetLatencyTimer failed\n", true);
    // The ring is filled here already, so Read before the first Start finds nothing.
    if (testing::ShouldFail(testing::TFailPoint::FrameRing) || !cb->Ring.Allocate())
        return fail("Device %d open error: DATAFRAME memory allocation error\n", true);
    cb->Running = false;
    ++table.Count;

    if (!QueryDevice(cb)) {
        LogPrintf("Device %d open error: QueryDevice failed\n", n);
        Close(cb);
        return nullptr;
    }
    const DEVINFO& info = cb->DevInfo;
    // The name may fill all eight bytes without a terminator.
    std::string name(info.Name, strnlen(info.Name, sizeof info.Name));
    LogText(FormatInt("Device %d: Name ", n) + name + FormatInt(", Version %d.", info.Version >> 8) +
            FormatInt("%02d, Date ", info.Version & 0xFF) + FormatInt("%02d-", info.Day) +
            FormatInt("%02d-", info.Month) + FormatInt("%04d\n", info.Year));
    if (name != "QORVEL3") {
        LogPrintf("Device %d open error: unsupported device type\n", n);
        Close(cb);
        return nullptr;
    }
    LogPrintf("Device %d open success\n", n);
    LogPrintf("Opened %d device(s)\n", table.Count);
    return cb;
}

DEVCB* OpenOne(const char* serialNumber)
{
    auto& state = Driver();
    const int n = state.Table.Count;
    if (n >= MAXDEVS) {
        LogPrintf("Device %d open error: number of devices exceeds MAXDEVS parameter\n", n);
        return nullptr;
    }
    DWORD bridges = 0;
    if (FT_CreateDeviceInfoList(&bridges) != FT_OK) {
        LogPrintf("Device %d open error: FT_CreateDeviceInfoList failed\n", n);
        return nullptr;
    }
    if (bridges == 0) {
        LogPrintf("Device %d open error: no USB devices found\n", n);
        return nullptr;
    }
    LogPrintf("Found %d FTDI USB device(s)\n", static_cast<int>(bridges));

    if (!serialNumber) {
        for (DWORD i = 0; i < bridges; ++i) {
            char serial[16] = {};
            if (FT_ListDevices(reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)), serial,
                               FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) != FT_OK) {
                LogPrintf("Device %d open error: FT_ListDevices failed\n", static_cast<int>(i));
                continue;
            }
            serial[15] = '\0';
            LogText(FormatInt("Device %d serial number: ", static_cast<int>(i)) + serial + "\n");
            if (DEVCB* cb = OpenOne(serial))
                return cb;
        }
        return nullptr;
    }

    for (int i = 0; i < state.Table.Count; ++i) {
        if (std::strcmp(state.Table.Devices[i]->SerialNumber, serialNumber) == 0) {
            LogPrintf("Device %d open error: device is already opened\n", n);
            return nullptr;
        }
    }
    if (!state.OpenLock ||
        state.OpenLock->Wait(OpenLockWaitMs) != ipc::TNamedLock::TWaitResult::Acquired) {
        LogPrintf("Device %d open error: mutex waiting timeout or failed\n", n);
        return nullptr;
    }
    DEVCB* cb = OpenLocked(serialNumber, n);
    state.OpenLock->Release();
    return cb;
}

} // namespace

namespace {

// Not a static object: at process exit the unload hook runs after static destructors.
TDriverState*& StateSlot()
{
    static auto* state = new TDriverState;
    return state;
}

} // namespace

TDriverState& Driver()
{
    return *StateSlot();
}

void ReleaseProcessState()
{
    // A process that still holds devices (a forked child, whose threads stayed behind)
    // keeps everything rather than free what it cannot stop.
    if (!StateSlot() || StateSlot()->Table.Count > 0)
        return;
    delete StateSlot()->OpenLock;
    delete StateSlot();
    StateSlot() = nullptr;
    d2xx::ReleaseBridgeLayer();
    ipc::ReleaseNamedLockFolder();
}

int FindDevice(const void* handle)
{
    const auto& table = Driver().Table;
    if (!handle)
        return -1;
    for (int i = 0; i < table.Count; ++i)
        if (table.Devices[i] == handle)
            return i;
    return -1;
}

bool Attach(const char* libraryPath)
{
    auto& state = Driver();
    if (state.Loaded)
        return true;
    std::string_view path = libraryPath ? libraryPath : "";
    auto slash = path.rfind('/');
    std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!SameFileName(fileName, QorvelLibraryFileName))
        return false;
    if (LogAttach(fileName) < 0)
        return false;
    LogCreateFile();
    auto* lock = new ipc::TNamedLock("QORVEL3_OPEN_MUTEX");
    if (!lock->Create()) {
        LogText("Driver loading error: CreateMutex failed\n");
        delete lock;
        LogDetach();
        return false;
    }
    state.OpenLock = lock;
    state.Loaded = true;
    return true;
}

void Detach()
{
    auto& state = Driver();
    if (!state.Loaded)
        return;
    delete state.OpenLock;
    state.OpenLock = nullptr;
    if (!LogDetach())
        return;
    while (state.Table.Count > 0)
        Close(state.Table.Devices[0]);
    state.Loaded = false;
}

DEVCB* Open(const char* serialNumber)
{
    if (!Driver().Loaded)
        return nullptr;
    return OpenOne(serialNumber);
}

std::int32_t Close(void* handle)
{
    if (!Driver().Loaded)
        return 0;
    const int index = FindDevice(handle);
    if (index < 0) {
        LogText("Device ? close error: invalid device handle\n");
        return 0;
    }
    auto* cb = static_cast<DEVCB*>(handle);
    Stop(cb);
    // A thread that ended on its own is still to be joined before its block goes.
    if (cb->DataThread.joinable())
        cb->DataThread.join();
    FT_Close(cb->UsbHandle);
    RemoveFromTable(index);
    delete cb;
    LogPrintf("Device %d close success\n", index);
    LogPrintf("Opened %d device(s)\n", Driver().Table.Count);
    return 1;
}

} // namespace qorvel
