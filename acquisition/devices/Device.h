#pragma once
// The ECG device: "daskel.so" at 1024 Hz when IsECGDeviceL, else "qorvel_v2.so" at 512 Hz;
// channel 0 filtered by F3, F4, F1, F2, then both R-peak detectors, of which IsManual picks
// the one that reports.
#include "acquisition/devices/DeviceBase.h"
#include "acquisition/dsp/PulseFinder.h"
#include "acquisition/dsp/PulseFinder2.h"
#include "acquisition/dsp/dspIIRFilter.h"

namespace pulvex {

class TDevice : public TDeviceBase {
private:
    int FFrequency; // first: the detectors are built for it

public:
    TDevice();
    ~TDevice() override;

    bool Open() override;
    bool Close() override;
    bool Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
              float& PulseECGValue) override;
    void Reset() override;

    // Threshold in µV and refractory (skip) time in ms of the manual detector.
    void SetupECG(bool Manual, float Thresh, float Skip);

    TPulseFinder PFM;
    TPulseFinder2 PF;
    TdspIIRFilter F1, F2, F3, F4;
    bool IsManual = false;
    bool IsFiltered = true;
    bool IsECGInvert = false;
    int GlobalCounter = 0; // samples delivered since Open

private:
    bool FReplaying = false;
};

} // namespace pulvex
