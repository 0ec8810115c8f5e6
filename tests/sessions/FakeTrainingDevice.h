#pragma once
// A device object on a simulated clock: samples at 512 per second become readable
// as the clock advances; a beat completes at the first sample at or after each beat
// time and reports the interval the test chose.
#include "acquisition/devices/DeviceBase.h"

#include <cmath>
#include <cstdint>
#include <functional>

class FakeTrainingDevice : public pulvex::TDeviceBase {
public:
    static constexpr double Rate = 512;

    bool Open() override
    {
        opened = true;
        return openResult;
    }
    bool Close() override
    {
        closed = true;
        return true;
    }
    void Reset() override {}
    bool Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
              float& PulseECGValue) override
    {
        const double ts = double(next) / Rate;
        if (ts > clock || ts >= unpluggedAt)
            return false;
        Time = float(ts);
        ECGValue = signal ? signal(ts) : float(amplitude * std::sin(2 * M_PI * 1.2 * ts));
        PulseValue = -1;
        if (rr && ts >= nextBeat) {
            const float interval = rr(nextBeat);
            if (interval > 0) {
                PulseValue = interval;
                PulseTime = float(ts);
                PulseECGValue = float(amplitude);
                nextBeat += interval;
            } else {
                nextBeat += 1; // a stretch without beats
            }
        }
        ++next;
        return true;
    }

    void Advance(double seconds) { clock += seconds; }

    bool openResult = true;
    bool opened = false;
    bool closed = false;
    double clock = 0;
    int64_t next = 0; // index of the next sample to read
    double amplitude = 100;
    double unpluggedAt = INFINITY; // no sample from this time on
    std::function<float(double)> signal;
    // The interval (s) of the beat due at time t; none: no beats at all.
    std::function<float(double)> rr = [](double) { return 0.8f; };
    double nextBeat = 0.8;
};
