#pragma once
// The library's process-wide state: the device table and the load flag. The host calls
// the operations from one thread; data threads never touch this state.

#include "driver/DriverTypes.h"
#include "platform/ipc/NamedLock.h"

#include <atomic>
#include <string>

namespace qorvel {

struct DEVTABLE {
    DEVCB* Devices[MAXDEVS]{};
    int Count = 0;
};

struct TDriverState {
    std::atomic<bool> Loaded{false};
    DEVTABLE Table;
    ipc::TNamedLock* OpenLock = nullptr;
};

TDriverState& Driver();

// The device's table index, or -1 when the handle is not in the table.
int FindDevice(const void* handle);

// The status text of a D2XX status code.
const char* StatusText(FT_STATUS status);

// The channel mask exchange of Start; logs its failures. True when acknowledged.
bool SendChannelMask(DEVCB* cb, int index, std::uint32_t mask);

// Stop's line on how well the host kept up.
std::string ReadStatisticsLine(std::uint32_t delivered, std::uint32_t calls);

} // namespace qorvel
