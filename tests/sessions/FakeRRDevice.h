#pragma once
// The RR-only device on a simulated clock: each interval becomes readable once the
// clock passed the end of its beat; PulseTime is the sum of the earlier intervals.
#include "acquisition/devices/DeviceMini.h"

#include <functional>

class FakeRRDevice : public pulvex::TDeviceMini {
public:
    bool Open() override { return openResult; }
    bool Close() override
    {
        closed = true;
        return true;
    }
    bool Read(float& PulseValue, float& PulseTime) override
    {
        const double interval = rr(count);
        if (sum + interval > clockMs)
            return false;
        PulseValue = float(interval);
        PulseTime = float(sum);
        sum += interval;
        ++count;
        return true;
    }
    void Advance(double ms) { clockMs += ms; }

    bool openResult = true;
    bool closed = false;
    double clockMs = 0;
    double sum = 0;
    int count = 0; // intervals read
    std::function<double(int)> rr = [](int) { return 800.0; };
};

// A fake device handed to a controller, kept for the test to drive.
struct FakeRRDeviceSlot {
    std::function<std::unique_ptr<pulvex::TDeviceMini>()> Factory()
    {
        return [this] {
            auto d = std::make_unique<FakeRRDevice>();
            if (configure)
                configure(*d);
            dev = d.get();
            return std::unique_ptr<pulvex::TDeviceMini>(std::move(d));
        };
    }
    std::function<void(FakeRRDevice&)> configure;
    FakeRRDevice* dev = nullptr;
};
