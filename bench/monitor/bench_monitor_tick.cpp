// The monitoring's read path: samples per second through the controller (sweeps,
// beats, scale) with and without the .bfd writes, and the device detection with
// the options file rewritten.
//
//     bench_monitor_tick [--quick]
#include "sessions/FakeTrainingDevice.h"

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

class NullFiles : public ISessionFiles {
public:
    int Create(const QString&, const QString&) override { return 1; }
    bool Write(int, float, float) override { return true; }
    void Close(int) override {}
};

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
    std::printf("monitoring read path, %.0f s of signal at 512/s:\n", seconds);
    std::printf("  without files: %.2f M samples/s (%.0fx the device rate)\n", a / 1e6, a / 512);
    std::printf("  with .bfd files: %.2f M samples/s (%.0fx the device rate)\n", b / 1e6, b / 512);
    std::printf("device detection with the options file rewritten: %.0f per second\n", d);
    return 0;
}
