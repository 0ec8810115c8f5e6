// The per-sample path as a session runs it: TDevice::Read (filters, both detectors,
// 1024 Hz) and TDevice_PPG::Read (filters, pulse-wave detector, 1000 Hz), each
// drained once per 100 ms read tick from a driver in memory, plain and recording
// to "device.emu", over 10 min, 1 h, 6 h and 24 h of signal. Prints samples per
// second as a multiple of real time and the growth ratio, and counts heap
// allocations inside the timed loops, which must be none. The full run also exits 1
// when the ECG device's path, plain or recording "device.emu", falls below 10000 x real
// time; --quick (CTest): 10 min, speeds reported only.
// Beside them, the adaptive detector alone on the filtered ECG with frequent wide
// ventricular beats (its own share of the ECG path), and the ECG device's four filters
// alone over the same lengths beside a plain direct-form-II run of their coefficients in
// double: the two must agree within 1e-3 uV, and the full run exits 1 when the chain is
// below 1.75 times the reference (five times the old chain).
#include "acquisition/devices/Device.h"
#include "acquisition/devices/DevicePPG.h"
#include "acquisition/devices/EmuFile.h"
#include "bench/devices/MemoryDriver.h"
#include "shell/Paths.h"
#include "tests/acquisition/dsp/DeviceChain.h"
#include "tests/acquisition/dsp/SyntheticSignals.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace pulvex;
using namespace pulvex::bench;
using namespace pulvex::test;

namespace {

constexpr double kSpeedGoal = 10000; // x real time
// Five times the old chain's speed, which was 0.35 of the reference's on one machine.
constexpr double kChainShareGoal = 1.75;
constexpr double kChainToleranceUv = 1e-3;

// Direct form II of one designed filter, state shifted each sample: what the designs'
// coefficients give when run the textbook way.
class ReferenceFilter {
public:
    explicit ReferenceFilter(const TdspIIRFilter& f) : n(f.NumberOfCoefficients())
    {
        const double g = double(f.Gain());
        for (int k = 0; k <= n; ++k) {
            b[k] = g * double(f.InputCoefficient(n - k));
            a[k] = -double(f.OutputCoefficient(n - k));
        }
    }
    double Filter(double x)
    {
        double w0 = x;
        for (int k = 1; k <= n; ++k)
            w0 -= a[k] * w[k];
        w[0] = w0;
        double y = 0;
        for (int k = 0; k <= n; ++k)
            y += b[k] * w[k];
        for (int k = n; k > 0; --k)
            w[k] = w[k - 1];
        return y;
    }

private:
    int n;
    double a[33] = {}, b[33] = {}, w[33] = {};
};

struct ChainResult {
    double chain = 0, reference = 0; // x real time
    double worstUv = 0;
};

// The ECG device's filters in its order, F3, F4, F1, F2, over the minute repeated; each
// timed alone, then both again side by side for the comparison.
ChainResult RunChain(const std::vector<float>& minute, double seconds, double rate)
{
    const long count = long(seconds * rate);
    auto input = [&](long i) { return minute[size_t(i) % minute.size()]; };
    ChainResult r;
    volatile float sink = 0;
    {
        DeviceFilters f(static_cast<float>(rate));
        float sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < count; ++i)
            sum += float(f.F2.Filter(f.F1.Filter(f.F4.Filter(f.F3.Filter(input(i))))));
        r.chain = seconds /
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sink = sum;
    }
    {
        DeviceFilters f(static_cast<float>(rate));
        ReferenceFilter r3(f.F3), r4(f.F4), r1(f.F1), r2(f.F2);
        float sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < count; ++i)
            sum += float(r2.Filter(r1.Filter(r4.Filter(r3.Filter(input(i))))));
        r.reference =
            seconds /
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sink = sum;
    }
    (void)sink;
    DeviceFilters f(static_cast<float>(rate));
    ReferenceFilter r3(f.F3), r4(f.F4), r1(f.F1), r2(f.F2);
    for (long i = 0; i < count; ++i) {
        const float a = float(f.F2.Filter(f.F1.Filter(f.F4.Filter(f.F3.Filter(input(i))))));
        const float b = float(r2.Filter(r1.Filter(r4.Filter(r3.Filter(input(i))))));
        r.worstUv = std::max(r.worstUv, double(std::fabs(a - b)));
    }
    return r;
}

// A minute of frames from the signal, handed out over and over.
void MakeFrames(const std::vector<float>& signal, int channel, double rate)
{
    Driver.Frames.assign(signal.size(), TDataFrame{});
    // The oximeter delivers raw counts: whole numbers.
    for (size_t i = 0; i < signal.size(); ++i)
        Driver.Frames[i].Values[channel] = channel == 1 ? std::round(signal[i]) : signal[i];
    Driver.PerTick = int(rate / 10);
}

struct Result {
    double speed = 0; // x real time
    long allocations = 0, beats = 0;
};

Result Run(TDeviceBase& d, double seconds, double rate)
{
    Result r;
    Driver.Deliver(long(seconds * rate));
    if (!d.Open())
        return r;
    const long before = g_allocations.load();
    const auto start = std::chrono::steady_clock::now();
    const long samples = ReadTicks(d, r.beats);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.allocations = g_allocations.load() - before;
    d.Close();
    r.speed = double(samples) / rate / took;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::vector<std::pair<const char*, double>> lengths = {{"10 min", 600}};
    if (!quick) {
        lengths.push_back({"1 h", 3600});
        lengths.push_back({"6 h", 6 * 3600});
        lengths.push_back({"24 h", 24 * 3600});
    }
    QTemporaryDir dir;
    SetAppDir(dir.path() + u'/');

    const double ecgRate = 1024, ppgRate = 1000;
    EcgOptions eo;
    eo.baselineWanderUv = 300;
    eo.mainsUv = 200;
    eo.noiseUv = 30;
    const std::vector<float> ecg =
        SyntheticEcg(ecgRate, 60, BeatTimes(0.7, 60, {0.8, 0.75, 0.9}), eo);
    PpgOptions po;
    po.noise = 3;
    const std::vector<float> ppg =
        SyntheticPpg(ppgRate, 60, BeatTimes(0.4, 60, {0.8, 0.75, 0.9}), po);

    bool ok = true;
    // The adaptive detector's own share: its Put on the ECG as the filters hand it over, with
    // every fourth beat a wide ventricular one (the slow flanks make the most decisions).
    {
        const double seconds = quick ? 10 : 120;
        std::vector<double> mixedBeats = BeatTimes(0.7, seconds, {0.8, 0.5, 1.1, 0.8});
        EcgOptions mo = eo;
        for (size_t k = 0; k < mixedBeats.size(); ++k)
            mo.ventricularWidth.push_back(k % 4 == 2 ? 0.14 : 0);
        std::vector<float> filtered = SyntheticEcg(ecgRate, seconds, mixedBeats, mo);
        DeviceFilters mixedFilters(static_cast<float>(ecgRate));
        for (float& v : filtered) {
            long double x = mixedFilters.F3.Filter(v);
            x = mixedFilters.F4.Filter(x);
            x = mixedFilters.F1.Filter(x);
            v = static_cast<float>(mixedFilters.F2.Filter(x));
        }
        TPulseFinder2 detector(static_cast<float>(ecgRate));
        long beats = 0;
        const long before = g_allocations.load();
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < filtered.size(); ++i)
            beats += detector.Put(filtered[i], static_cast<float>(i * 1000.0 / ecgRate), nullptr);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long allocations = g_allocations.load() - before;
        std::printf("adaptive detector alone, wide beats among them: %.0f x real time, %ld beats "
                    "of %zu, %ld allocations\n",
                    double(filtered.size()) / ecgRate / took, beats, mixedBeats.size(),
                    allocations);
        ok &= allocations == 0 && beats > 0;
    }

    RunChain(ecg, 10, ecgRate); // caches and clock speed settle
    for (auto [name, seconds] : lengths) {
        const ChainResult c = RunChain(ecg, seconds, ecgRate);
        std::printf("four ECG filters %-6s %10.0f x real time (%.1f M samples/s), direct form II "
                    "reference %10.0f x (%.1f M/s), chain/reference %.2f, outputs apart %.2g uV\n",
                    name, c.chain, c.chain * ecgRate / 1e6, c.reference,
                    c.reference * ecgRate / 1e6, c.chain / c.reference, c.worstUv);
        ok &= c.worstUv <= kChainToleranceUv;
        if (!quick && c.chain < kChainShareGoal * c.reference) {
            std::printf("MISSED: the chain below %.1f of the reference\n", kChainShareGoal);
            ok = false;
        }
    }

    struct Path {
        const char* name;
        bool recording;
        bool ecg;
        std::vector<Result> results;
    };
    std::vector<Path> paths = {{"TDevice::Read 1024 Hz", false, true, {}},
                               {"TDevice::Read recording device.emu", true, true, {}},
                               {"TDevice_PPG::Read 1000 Hz", false, false, {}},
                               {"TDevice_PPG::Read recording", true, false, {}}};
    IsECGDeviceL = true;
    for (Path& p : paths) {
        IsDeviceWriteEmuData = p.recording;
        const double rate = p.ecg ? ecgRate : ppgRate;
        MakeFrames(p.ecg ? ecg : ppg, p.ecg ? 0 : 1, rate);
        auto runDevice = [&](double seconds) {
            if (p.ecg) {
                TDevice d;
                AttachMemoryDriver(d);
                return Run(d, seconds, rate);
            }
            TDevice_PPG d;
            AttachMemoryDriver(d);
            return Run(d, seconds, rate);
        };
        runDevice(10); // caches and clock speed settle
        for (auto [name, seconds] : lengths) {
            // Short runs are over in a moment of a shared machine: the median of three.
            std::vector<Result> runs;
            for (int k = seconds < 3600 ? 3 : 1; k > 0; --k)
                runs.push_back(runDevice(seconds));
            std::sort(runs.begin(), runs.end(),
                      [](const Result& a, const Result& b) { return a.speed < b.speed; });
            const Result r = runs[runs.size() / 2];
            std::printf("%-36s %-6s %8.0f x real time, %7ld beats, %ld allocations\n", p.name, name,
                        r.speed, r.beats, r.allocations);
            ok &= r.allocations == 0 && r.beats > 0;
            if (p.ecg && p.recording &&
                QFileInfo(EmuFileName()).size() != qint64(seconds * rate) * 8) {
                std::printf("device.emu does not hold one record per sample\n");
                ok = false;
            }
            // The goal is the ECG device's, whose recording is "device.emu"; the oximeter's
            // figures are reported beside it.
            if (!quick && p.ecg && r.speed < kSpeedGoal) {
                std::printf("MISSED: below %.0f x real time\n", kSpeedGoal);
                ok = false;
            }
            p.results.push_back(r);
        }
        IsDeviceWriteEmuData = false;
    }
    for (const Path& p : paths)
        for (size_t i = 1; i < lengths.size(); ++i)
            std::printf("growth %s %s -> %s: time per sample x%.2f\n", p.name, lengths[i - 1].first,
                        lengths[i].first, p.results[i - 1].speed / p.results[i].speed);
    return ok ? 0 : 1;
}
