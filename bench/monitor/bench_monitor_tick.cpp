// The monitoring's read path: samples per second through the controller (sweeps,
// beats, scale) with and without the .bfd writes, and the device detection with
// the options file rewritten.
//
//     bench_monitor_tick [--quick]
#include "sessions/ReadTickBench.h"

#include "sessions/SessionRecords.h"
#include "sessions/monitor/DeviceDetection.h"
#include "sessions/monitor/TrainingMonController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace pulvex;

namespace {

double Run(ISessionFiles& files, const QString& sid, const QString& options, double seconds)
{
    FakeTrainingDevice* dev = nullptr;
    TTrainingMonEnvironment env;
    env.Devices.Create = [&dev](TDeviceKind) {
        auto d = std::make_unique<FakeTrainingDevice>();
        dev = d.get();
        return d;
    };
    env.Files = &files;
    env.OptionsFileName = options;
    DeviceKind = dtECG;
    IsECGDeviceL = false;
    TTrainingMonController ctl(std::move(env));
    ctl.Begin(sid, QStringLiteral("59:59"));
    ctl.StartClick();
    return TimeReadTicks(ctl, *dev, seconds);
}

// Detections per second that find the kind after the configured one and rewrite the
// options file each time.
double Detections(const QString& options, int n)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < n; ++i) {
        DeviceKind = i % 2 ? dtPPG : dtECG;
        IsECGDeviceL = false;
        const TDeviceKind other = i % 2 ? dtECG : dtPPG;
        auto d = DetectDevice(
            [other](TDeviceKind k) {
                auto dev = std::make_unique<FakeTrainingDevice>();
                dev->openResult = k == other;
                return dev;
            },
            options);
        if (!d)
            return 0;
    }
    return n / (timer.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const double seconds = quick ? 60 : 3599;
    QTemporaryDir tmp;
    const QString sid = tmp.path() + QStringLiteral("/");
    const QString options = tmp.filePath(QStringLiteral("options.ini"));
    {
        QFile f(options);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < 40; ++i)
            f.write(QByteArray("Key") + QByteArray::number(i) + "=value\r\n");
        f.write("DeviceType=ECG_QVL\r\n");
    }
    NullFiles none;
    TBFDSessionFiles bfd;
    const double a = Run(none, sid, options, seconds);
    const double b = Run(bfd, sid, options, seconds);
    const double d = Detections(options, quick ? 20 : 500);
    PrintReadRates("monitoring", seconds, a, b);
    std::printf("device detection with the options file rewritten: %.0f per second\n", d);
    return 0;
}
