#pragma once
// The RR-only device: its driver delivers beat intervals in ms, one per frame, in the frame's
// first 16-bit word. Nothing in the program creates it (no code selects dtMini).
#include "acquisition/devices/DeviceBase.h"

namespace pulvex {

class TDeviceMini : public TDeviceBase {
public:
    TDeviceMini();
    ~TDeviceMini() override;

    bool Open() override;
    bool Close() override;
    // Not a sample device: always False.
    bool Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
              float& PulseECGValue) override;
    // True when an interval above 0 arrived: PulseValue is it (ms), PulseTime the sum of the
    // earlier intervals since Open (ms).
    virtual bool Read(float& PulseValue, float& PulseTime);
    void Reset() override;

    int GlobalCounter = 0;

private:
    bool FReplaying = false;
    float FIntervalSum = 0;
};

} // namespace pulvex
