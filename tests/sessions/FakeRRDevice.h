#pragma once
// The RR-only device on a simulated clock: each interval becomes readable once the
// clock passed the end of its beat; PulseTime is the sum of the earlier intervals.
#include "sessions/FakeParticipantSettings.h"

#include "acquisition/devices/DeviceMini.h"
#include "sessions/MiniSessionController.h"
#include "sessions/SessionRecords.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// A seance folder in a temporary directory, real .bfd files, a fake participant
// record and the fake device, for the RR-only controllers.
class MiniSessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        sid = tmp.path() + "/seance/";
        ASSERT_TRUE(QDir().mkpath(sid));
    }
    pulvex::TMiniSessionEnvironment Environment()
    {
        pulvex::TMiniSessionEnvironment env;
        env.CreateDevice = slot.Factory();
        env.Files = &files;
        env.Settings = &settings;
        return env;
    }

    QTemporaryDir tmp;
    QString sid;
    FakeRRDeviceSlot slot;
    pulvex::TBFDSessionFiles files;
    FakeParticipantSettings settings;
};
