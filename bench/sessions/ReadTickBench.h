#pragma once
// What the session benchmarks share: files that take every record and keep none,
// and the timing of a controller's 100 ms read ticks over the fake device.
#include "sessions/FakeTrainingDevice.h"

#include "sessions/SessionController.h"

#include <QElapsedTimer>

#include <cstdio>

class NullFiles : public pulvex::ISessionFiles {
public:
    int Create(const QString&, const QString&) override { return 1; }
    bool Write(int, float, float) override { return true; }
    bool Close(int) override { return true; }
};

// Reads `seconds` of signal in 100 ms ticks, then closes and finishes the seance;
// samples read per second of wall time.
inline double TimeReadTicks(pulvex::TSessionController& ctl, FakeTrainingDevice& dev,
                            double seconds)
{
    QElapsedTimer timer;
    timer.start();
    const int ticks = int(seconds * 10);
    for (int i = 0; i < ticks; ++i) {
        dev.Advance(0.1);
        ctl.ReadTick();
    }
    const double elapsed = timer.nsecsElapsed() / 1e9;
    const double samples = double(dev.next);
    ctl.Close();
    ctl.Finish();
    return samples / elapsed;
}

inline void PrintReadRates(const char* what, double seconds, double withoutFiles, double withFiles)
{
    std::printf("%s read path, %.0f s of signal at 512/s:\n", what, seconds);
    std::printf("  without files: %.2f M samples/s (%.0fx the device rate)\n", withoutFiles / 1e6,
                withoutFiles / 512);
    std::printf("  with .bfd files: %.2f M samples/s (%.0fx the device rate)\n", withFiles / 1e6,
                withFiles / 512);
}
