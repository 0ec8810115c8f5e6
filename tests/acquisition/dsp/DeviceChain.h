#pragma once
// The ECG and pulse-oximeter devices' per-sample paths, built the way the device objects build
// them, so tests and benchmarks exercise the same chain.
#include "acquisition/dsp/PPGFinder.h"
#include "acquisition/dsp/PulseFinder.h"
#include "acquisition/dsp/PulseFinder2.h"
#include "acquisition/dsp/dspIIRFilter.h"

namespace pulvex::test {

inline void SetupDeviceFilter(TdspIIRFilter& f, float rate, TdspIIRFilterResponse response,
                              int order, float f1, float f2)
{
    f.SetSampleRate(rate);
    f.SetKind(TdspIIRFilterKind::fkButterworth);
    f.SetOrder(order);
    f.SetResponse(response);
    f.SetFrequency1(f1);
    f.SetFrequency2(f2);
}

struct DeviceFilters {
    TdspIIRFilter F1, F2, F3, F4;
    explicit DeviceFilters(float rate)
    {
        SetupDeviceFilter(F1, rate, TdspIIRFilterResponse::ftBandstop, 2, 40, 60);
        SetupDeviceFilter(F4, rate, TdspIIRFilterResponse::ftBandstop, 2, 50, 70);
        SetupDeviceFilter(F2, rate, TdspIIRFilterResponse::ftHighpass, 1, 0.2f, 0.2f);
        SetupDeviceFilter(F3, rate, TdspIIRFilterResponse::ftLowpass, 4, 36, 36);
    }
    void Reset()
    {
        F1.Reset();
        F2.Reset();
        F3.Reset();
        F4.Reset();
    }
};

struct Beat {
    bool found = false;
    float rr = 0;   // ms
    float time = 0; // ms
    float value = 0;
};

// The ECG device: F3, F4, F1, F2, then both detectors see every sample.
struct EcgDeviceChain {
    float rate;
    DeviceFilters filters;
    TPulseFinder2 PF;
    TPulseFinder PFM;
    bool IsManual = false;
    float lastFiltered = 0;

    explicit EcgDeviceChain(float r) : rate(r), filters(r), PF(r), PFM(r, 0.08f) {}

    Beat Put(float raw, float timeMs)
    {
        long double x = filters.F3.Filter(raw);
        x = filters.F4.Filter(x);
        x = filters.F1.Filter(x);
        x = filters.F2.Filter(x);
        const float v = static_cast<float>(x);
        lastFiltered = v;
        const bool auto_ = PF.Put(v, timeMs, nullptr);
        const bool manual = PFM.Put(v, timeMs);
        if (IsManual)
            return manual ? Beat{true, PFM.PulseValue, PFM.PulseTime, PFM.ECGValue} : Beat{};
        return auto_ ? Beat{true, PF.RR_Value, PF.R_Time, PF.R_Value} : Beat{};
    }
};

// The pulse oximeter: F3, F1, F4, then the pulse-wave detector.
struct PpgDeviceChain {
    DeviceFilters filters;
    TPPGFinder PF;

    explicit PpgDeviceChain(float r) : filters(r), PF(r) {}

    // A pulse found by the detector (the device turns it into an interval itself).
    bool Put(float raw, float timeMs)
    {
        long double x = filters.F3.Filter(raw);
        x = filters.F1.Filter(x);
        x = filters.F4.Filter(x);
        return PF.Put(static_cast<float>(x), timeMs);
    }
};

} // namespace pulvex::test
