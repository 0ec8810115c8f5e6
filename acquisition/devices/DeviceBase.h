#pragma once
// The device objects every session window reads: one sample per Read call.
#include <cstdint>

namespace pulvex {

enum TDeviceKind : uint8_t { dtECG = 0, dtPPG = 1, dtMini = 2 };

// Program-wide device switches.
extern TDeviceKind DeviceKind;
extern bool IsECGDeviceL;
extern bool IsEmulationDevice;
extern bool IsDeviceWriteEmuData;
extern int DeviceFrequency;

class TDeviceBase {
public:
    virtual ~TDeviceBase() = default;
    // True when the device runs (or the replay has started).
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    // False: no new sample now. True: Time (s since Open) and the filtered ECGValue;
    // PulseValue is the interval in seconds when this sample completed a beat, else -1,
    // and only then are PulseTime (s) and PulseECGValue written.
    virtual bool Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
                      float& PulseECGValue) = 0;
    virtual void Reset() = 0;
};

} // namespace pulvex
