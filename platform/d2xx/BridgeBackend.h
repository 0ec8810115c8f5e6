#pragma once
// What a bridge backend provides behind the D2XX-like calls. A handle given to the driver
// is the address of a TBridgePort; the dispatcher keeps the set of live ports so that a
// stale or foreign handle is answered with FT_INVALID_HANDLE instead of being followed.

#include "platform/d2xx/D2xx.h"

#include <memory>

namespace d2xx {

class TBridgePort {
public:
    virtual ~TBridgePort() = default;
    virtual FT_STATUS SetBaudRate(ULONG baud) = 0;
    virtual FT_STATUS SetDataCharacteristics(UCHAR bits, UCHAR stopBits, UCHAR parity) = 0;
    virtual FT_STATUS SetTimeouts(ULONG readMs, ULONG writeMs) = 0;
    virtual FT_STATUS SetLatencyTimer(UCHAR ms) = 0;
    virtual FT_STATUS Purge(ULONG mask) = 0;
    virtual FT_STATUS Write(const std::uint8_t* data, DWORD count, DWORD& written) = 0;
    virtual FT_STATUS Read(std::uint8_t* data, DWORD count, DWORD& received) = 0;
    virtual FT_STATUS GetQueueStatus(DWORD& waiting) = 0;
};

class TBridgeBackend {
public:
    virtual ~TBridgeBackend() = default;
    virtual FT_STATUS CreateDeviceInfoList(DWORD& count) = 0;
    // serial: 16 bytes, NUL-terminated on success.
    virtual FT_STATUS SerialNumber(DWORD index, char* serial) = 0;
    virtual FT_STATUS OpenBySerial(const char* serial, std::unique_ptr<TBridgePort>& port) = 0;
};

// The backend for list and open calls made now: the in-process simulator configuration
// when one is set, else the simulator when QORVEL3_SIMULATOR is set, else libftdi1.
std::shared_ptr<TBridgeBackend> CurrentBackend();

std::shared_ptr<TBridgeBackend> FtdiBackend();

// The layer's process-wide objects outlive static destruction on purpose, so that a
// library's unload hook can still close its bridges; that hook frees them at the very end.
void ReleaseBridgeLayer();
void ReleaseSimulatorState();
void ReleaseFtdiBackend();

} // namespace d2xx
