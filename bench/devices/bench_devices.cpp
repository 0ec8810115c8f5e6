// The device objects' per-sample path: one Read per device frame (1000 to 1024 per second),
// drained once per read tick as a session does,
// with filtering and beat detection, plain and while recording. A sample must cost far less
// than a millisecond; the figures are printed per sample.
#include "acquisition/devices/Device.h"
#include "acquisition/devices/DevicePPG.h"
#include "bench/devices/MemoryDriver.h"
#include "shell/Paths.h"

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pulvex;
using namespace pulvex::bench;

namespace {

void MakeFrames(int count, double rate)
{
    Driver.PerTick = int(rate / 10);
    Driver.Frames.assign(size_t(count), TDataFrame{});
    for (int n = 0; n < count; ++n) {
        const double t = n / rate, phase = std::fmod(t, 0.8);
        const float v = float(2000 * std::exp(-0.5 * std::pow((phase - 0.4) / 0.01, 2)) +
                              30 * std::sin(2 * M_PI * 50 * t));
        Driver.Frames[size_t(n)].Values[0] = v;
        Driver.Frames[size_t(n)].Values[1] = std::round(2000 + v / 4);
    }
}

double Run(const char* name, TDeviceBase& d, int count)
{
    Driver.Deliver(count);
    if (!d.Open())
        return -1;
    long beats = 0;
    const auto start = std::chrono::steady_clock::now();
    const long samples = ReadTicks(d, beats);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    d.Close();
    const double perSample = took.count() / double(samples);
    std::printf("%-28s %8ld samples %5ld beats %8.1f ns/sample\n", name, samples, beats, perSample);
    return samples == count ? perSample : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int seconds = quick ? 10 : 600;
    QTemporaryDir dir;
    SetAppDir(dir.path());
    bool ok = true;

    IsECGDeviceL = true;
    TDevice ecg;
    AttachMemoryDriver(ecg);
    MakeFrames(seconds * 1024, 1024);
    ok &= Run("TDevice 1024 Hz", ecg, seconds * 1024) >= 0;
    ecg.SetupECG(true, 300, 300);
    ok &= Run("TDevice manual", ecg, seconds * 1024) >= 0;
    IsDeviceWriteEmuData = true;
    ok &= Run("TDevice recording", ecg, seconds * 1024) >= 0;
    IsDeviceWriteEmuData = false;

    TDevice_PPG ppg;
    AttachMemoryDriver(ppg);
    MakeFrames(seconds * 1000, 1000);
    ok &= Run("TDevice_PPG 1000 Hz", ppg, seconds * 1000) >= 0;
    IsDeviceWriteEmuData = true;
    ok &= Run("TDevice_PPG recording", ppg, seconds * 1000) >= 0;
    IsDeviceWriteEmuData = false;

    if (!ok)
        std::printf("a device delivered fewer samples than its driver\n");
    return ok ? 0 : 1;
}
