#pragma once
// The finger pulse oximeter: "qorvel_v3.so" at 1000 Hz, channel 1 filtered by F3, F1, F4, then
// the pulse-wave detector. Pulses 2.0 s or more after the previous one are not reported.
#include "acquisition/devices/DeviceBase.h"
#include "acquisition/dsp/PPGFinder.h"
#include "acquisition/dsp/dspIIRFilter.h"

namespace pulvex {

class TDevice_PPG : public TDeviceBase {
public:
    TDevice_PPG();
    ~TDevice_PPG() override;

    bool Open() override;
    bool Close() override;
    bool Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
              float& PulseECGValue) override;
    void Reset() override;

    TPPGFinder PF;
    float PrevPulseWaveTime = -1; // s; -1 before the first pulse
    TdspIIRFilter F1, F2, F3, F4; // F2 is built but not applied
    bool IsManual = false;
    bool IsFiltered = true;
    bool IsECGInvert = false;
    int GlobalCounter = 0;

private:
    bool FReplaying = false;
};

} // namespace pulvex
