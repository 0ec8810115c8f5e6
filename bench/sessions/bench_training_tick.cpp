// The training's read path: samples per second through the session controller
// (smoothing, sweeps, beats, thresholds, roses) with and without the .bfd writes.
//
//     bench_training_tick [--quick]
#include "FakeTrainingDevice.h"

#include "sessions/SessionRecords.h"
#include "sessions/TrainingController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace pulvex;

namespace {

class NullFiles : public ISessionFiles {
public:
    int Create(const QString&, const QString&) override { return 1; }
    bool Write(int, float, float) override { return true; }
    void Close(int) override {}
};

double Run(ISessionFiles& files, const QString& sid, double seconds)
{
    FakeTrainingDevice* dev = nullptr;
    TTrainingEnvironment env;
    env.Devices.Create = [&dev](TDeviceKind) {
        auto d = std::make_unique<FakeTrainingDevice>();
        dev = d.get();
        return d;
    };
    env.Files = &files;
    TTrainingController ctl(std::move(env));
    ctl.SetRoseCount(12);
    ctl.Begin(sid, QStringLiteral("59:00"), 1.0f);
    ctl.StartClick();
    for (int i = 0; i < 5; ++i)
        ctl.CountdownTick();
    QElapsedTimer timer;
    timer.start();
    const int ticks = int(seconds * 10);
    for (int i = 0; i < ticks; ++i) {
        dev->Advance(0.1);
        ctl.ReadTick();
    }
    const double elapsed = timer.nsecsElapsed() / 1e9;
    const double samples = double(dev->next);
    ctl.Close();
    ctl.Finish();
    return samples / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const double seconds = quick ? 60 : 1800;
    QTemporaryDir tmp;
    const QString sid = tmp.path() + QStringLiteral("/");
    NullFiles none;
    TBFDSessionFiles bfd;
    const double a = Run(none, sid, seconds);
    const double b = Run(bfd, sid, seconds);
    std::printf("training read path, %.0f s of signal at 512/s:\n", seconds);
    std::printf("  without files: %.2f M samples/s (%.0fx the device rate)\n", a / 1e6, a / 512);
    std::printf("  with .bfd files: %.2f M samples/s (%.0fx the device rate)\n", b / 1e6, b / 512);
    return 0;
}
