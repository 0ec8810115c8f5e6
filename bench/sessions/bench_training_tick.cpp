// The training's read path: samples per second through the session controller
// (smoothing, sweeps, beats, thresholds, roses) with and without the .bfd writes.
//
//     bench_training_tick [--quick]
#include "sessions/ReadTickBench.h"

#include "sessions/SessionRecords.h"
#include "sessions/TrainingController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>

using namespace pulvex;

namespace {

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
    return TimeReadTicks(ctl, *dev, seconds);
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
    PrintReadRates("training", seconds, a, b);
    return 0;
}
