#pragma once
// The driver library's operations. The shared library qorvel_v3.so exports them with C
// linkage (Open, Close, QueryDevice, QueryChannel, Start, Stop, Read) and runs Attach and
// Detach when it is loaded and unloaded; tests link them in process and call Attach with
// a library path of their own.

#include "driver/DriverTypes.h"

#include <cstdint>

namespace qorvel {

// The library's load: takes the log record, checks the library's file name (it must be
// "qorvel_v3.so" in any letter case), creates the log file and the open lock. False when
// the library refuses to load: then every operation fails without a word.
bool Attach(const char* libraryPath);
// The library's unload: closes the open lock and, when the process's log record goes,
// every device still open.
void Detach();
// Frees the process-wide objects of the library and its bridge layer, once nothing uses
// them: the last step of the shared library's unload.
void ReleaseProcessState();

DEVCB* Open(const char* serialNumber);
std::int32_t Close(void* handle);
DEVINFO* QueryDevice(void* handle);
CHANINFO* QueryChannel(void* handle, std::uint32_t channel);
std::int32_t Start(void* handle, std::uint32_t mask);
std::int32_t Stop(void* handle);
TDataFrame* Read(void* handle);

} // namespace qorvel
