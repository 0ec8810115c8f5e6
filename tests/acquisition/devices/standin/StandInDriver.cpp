// A stand-in ECG device driver with the five exports of the real ones. It streams a synthetic
// ECG (values in µV) in Values[0] at STANDIN_RATE frames per second of real time, or, built
// with STANDIN_RR, one frame per beat whose first 16-bit word is the interval in ms. Built
// with STANDIN_NO_STOP it lacks the "Stop" export.
//
// StandInSetup takes comma-separated key=value pairs (the defaults are restored first):
//   speed=N     frames come N times faster than real time (0: as fast as they are read)
//   frames=N    the stream ends after N frames
//   open=null   Open returns null;  open=ones: Open returns all bits set
//   start=fail  Start reports failure (0x100: only the low byte counts)
#include "driver/QorvelApi.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#ifndef STANDIN_RATE
#error "STANDIN_RATE must be defined"
#endif

namespace {

using TFrame = TDataFrame;

struct TConfig {
    double Speed = 1;
    std::int64_t Frames = -1;
    int OpenResult = 0; // 0 a device, 1 null, 2 all ones
    bool StartFails = false;
};

struct TDevice {
    bool Started = false;
    std::chrono::steady_clock::time_point StartTime;
    std::int64_t Sent = 0;
    int Beat = 0; // RR mode: next beat to send
    TFrame Frame{};
};

TConfig Config;
int OpenDevices = 0;
std::uint32_t LastMask = 0;

constexpr double Rate = STANDIN_RATE;

// Beat k at t(k) s: intervals swing between about 0.7 and 0.9 s.
double BeatTime(int k)
{
    double t = 0.5;
    for (int i = 0; i < k; ++i)
        t += 0.8 + 0.1 * std::sin(0.7 * i);
    return t;
}

double Gauss(double dt, double sigma)
{
    return std::exp(-0.5 * (dt / sigma) * (dt / sigma));
}

// One beat's P, Q, R, S and T waves around its R peak, µV.
double BeatShape(double dt)
{
    return 150 * Gauss(dt + 0.16, 0.025) - 150 * Gauss(dt + 0.025, 0.008) +
           2000 * Gauss(dt, 0.008) - 300 * Gauss(dt - 0.025, 0.008) + 300 * Gauss(dt - 0.25, 0.05);
}

[[maybe_unused]] double EcgSample(std::int64_t n)
{
    const double t = double(n) / Rate;
    // Beats more than a second away contribute nothing measurable.
    int k = 0;
    double tk = BeatTime(0), v = 0;
    while (tk < t + 1.0) {
        if (tk > t - 1.0)
            v += BeatShape(t - tk);
        tk += 0.8 + 0.1 * std::sin(0.7 * k);
        ++k;
    }
    return v;
}

std::int64_t FramesDue(const TDevice& d)
{
    if (Config.Speed <= 0)
        return std::numeric_limits<std::int64_t>::max();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - d.StartTime).count();
    return std::int64_t(s * Config.Speed * Rate);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void StandInSetup(const char* text)
{
    Config = TConfig{};
    std::string s = text ? text : "";
    size_t pos = 0;
    while (pos < s.size()) {
        size_t end = s.find(',', pos);
        if (end == std::string::npos)
            end = s.size();
        const std::string item = s.substr(pos, end - pos);
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (key == "speed")
            Config.Speed = std::atof(value.c_str());
        else if (key == "frames")
            Config.Frames = std::atoll(value.c_str());
        else if (key == "open")
            Config.OpenResult = value == "null" ? 1 : value == "ones" ? 2 : 0;
        else if (key == "start")
            Config.StartFails = value == "fail";
        pos = end + 1;
    }
}

__attribute__((visibility("default"))) int StandInOpenDevices()
{
    return OpenDevices;
}

__attribute__((visibility("default"))) std::uint32_t StandInLastMask()
{
    return LastMask;
}

__attribute__((visibility("default"))) double StandInBeatTime(int k)
{
    return BeatTime(k);
}

__attribute__((visibility("default"))) void* Open(const char* /*ComPort*/)
{
    if (Config.OpenResult == 1)
        return nullptr;
    if (Config.OpenResult == 2)
        return reinterpret_cast<void*>(~std::uintptr_t(0));
    ++OpenDevices;
    return new TDevice;
}

__attribute__((visibility("default"))) std::int32_t Close(void* handle)
{
    if (!handle)
        return 0;
    delete static_cast<TDevice*>(handle);
    --OpenDevices;
    return 1;
}

__attribute__((visibility("default"))) std::int32_t Start(void* handle, std::uint32_t mask)
{
    if (!handle)
        return 0;
    LastMask = mask;
    if (Config.StartFails)
        return 0x100;
    auto* d = static_cast<TDevice*>(handle);
    d->Started = true;
    d->StartTime = std::chrono::steady_clock::now();
    d->Sent = 0;
    d->Beat = 0;
    return 1;
}

#ifndef STANDIN_NO_STOP
__attribute__((visibility("default"))) std::int32_t Stop(void* handle)
{
    if (!handle)
        return 0;
    static_cast<TDevice*>(handle)->Started = false;
    return 1;
}
#endif

__attribute__((visibility("default"))) TFrame* Read(void* handle)
{
    auto* d = static_cast<TDevice*>(handle);
    if (!d || !d->Started || (Config.Frames >= 0 && d->Sent >= Config.Frames))
        return nullptr;
    TFrame& f = d->Frame;
    std::memset(&f, 0xFF, sizeof f); // channels not asked for hold all bits set
#ifdef STANDIN_RR
    const double due = Config.Speed <= 0 ? 1e300 : double(FramesDue(*d)) / Rate;
    if (BeatTime(d->Beat + 1) - BeatTime(0) > due)
        return nullptr;
    const auto rr = std::uint16_t(std::lround((BeatTime(d->Beat + 1) - BeatTime(d->Beat)) * 1000));
    std::memcpy(&f, &rr, sizeof rr);
    ++d->Beat;
#else
    if (d->Sent >= FramesDue(*d))
        return nullptr;
    f.Values[0] = float(EcgSample(d->Sent));
#endif
    f.Cycles = std::uint32_t(d->Sent);
    ++d->Sent;
    return &f;
}

} // extern "C"
