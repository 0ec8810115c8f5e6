// The device objects' per-sample path: one Read per device frame (1000 to 1024 per second),
// with filtering and beat detection, plain and while recording. A sample must cost far less
// than a millisecond; the figures are printed per sample.
#include "acquisition/devices/Device.h"
#include "acquisition/devices/DevicePPG.h"
#include "shell/Paths.h"

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pulvex;

namespace {

// A driver in memory: Read hands out the next of a prepared series of frames.
struct TFakeDriver {
    std::vector<TDataFrame> Frames;
    size_t Next = 0;
};
TFakeDriver Driver;

void* FakeOpen(const char*)
{
    return &Driver;
}
std::int32_t FakeTrue(void*)
{
    return 1;
}
std::int32_t FakeStart(void*, std::uint32_t)
{
    Driver.Next = 0;
    return 1;
}
TDataFrame* FakeRead(void*)
{
    return Driver.Next < Driver.Frames.size() ? &Driver.Frames[Driver.Next++] : nullptr;
}

void Attach(TDeviceBase& d)
{
    d._Open = FakeOpen;
    d._Close = FakeTrue;
    d._Start = FakeStart;
    d._Stop = FakeTrue;
    d._Read = FakeRead;
    d.IsDLLLoaded = true;
}

void MakeFrames(int count, double rate)
{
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
    if (!d.Open())
        return -1;
    float t, v, pv, pt, pe;
    int samples = 0, beats = 0;
    const auto start = std::chrono::steady_clock::now();
    while (d.Read(t, v, pv, pt, pe)) {
        ++samples;
        beats += pv != -1;
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    d.Close();
    const double perSample = took.count() / samples;
    std::printf("%-28s %8d samples %5d beats %8.1f ns/sample\n", name, samples, beats, perSample);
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
    Attach(ecg);
    MakeFrames(seconds * 1024, 1024);
    ok &= Run("TDevice 1024 Hz", ecg, seconds * 1024) >= 0;
    ecg.SetupECG(true, 300, 300);
    ok &= Run("TDevice manual", ecg, seconds * 1024) >= 0;
    IsDeviceWriteEmuData = true;
    ok &= Run("TDevice recording", ecg, seconds * 1024) >= 0;
    IsDeviceWriteEmuData = false;

    TDevice_PPG ppg;
    Attach(ppg);
    MakeFrames(seconds * 1000, 1000);
    ok &= Run("TDevice_PPG 1000 Hz", ppg, seconds * 1000) >= 0;
    IsDeviceWriteEmuData = true;
    ok &= Run("TDevice_PPG recording", ppg, seconds * 1000) >= 0;
    IsDeviceWriteEmuData = false;

    if (!ok)
        std::printf("a device delivered fewer samples than its driver\n");
    return ok ? 0 : 1;
}
