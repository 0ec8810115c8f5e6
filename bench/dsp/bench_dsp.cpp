// Samples per second through the devices' per-sample paths on one core:
//   ECG device: F3, F4, F1, F2, then the adaptive and the threshold detector, at 1024 Hz;
//   pulse oximeter: F3, F1, F4, then the pulse-wave detector, at 1000 Hz;
//   the adaptive detector alone on the filtered ECG, with frequent wide ventricular beats.
// Also counts heap allocations inside the timed loops, which must be none.
// --quick: a few seconds of signal, for CI.
#include "tests/acquisition/dsp/DeviceChain.h"
#include "tests/acquisition/dsp/SyntheticSignals.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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
using namespace pulvex::test;

namespace {

struct Result {
    double samplesPerSecond;
    long allocations;
    long beats;
};

template <class Step> Result Time(const std::vector<float>& x, double rate, int passes, Step step)
{
    long beats = 0;
    const long before = g_allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < passes; ++p)
        for (size_t i = 0; i < x.size(); ++i)
            beats += step(x[i], static_cast<float>((p * x.size() + i) * 1000.0 / rate));
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {static_cast<double>(x.size()) * passes / s, g_allocations.load() - before, beats};
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const double seconds = quick ? 10 : 120;
    const int passes = quick ? 1 : 5;

    const double ecgRate = 1024;
    EcgOptions eo;
    eo.baselineWanderUv = 300;
    eo.mainsUv = 200;
    eo.noiseUv = 30;
    const std::vector<float> ecg =
        SyntheticEcg(ecgRate, seconds, BeatTimes(0.7, seconds, {0.8, 0.75, 0.9}), eo);
    EcgDeviceChain ecgChain(static_cast<float>(ecgRate));
    ecgChain.PFM.ECGThreshold = 400;
    const Result e = Time(ecg, ecgRate, passes,
                          [&](float v, float t) { return ecgChain.Put(v, t).found ? 1 : 0; });

    // The adaptive detector's own share: its Put on the ECG as the filters hand it over, with
    // every fourth beat a wide ventricular one (the slow flanks make the most decisions).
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
    const Result d = Time(filtered, ecgRate, passes,
                          [&](float v, float t) { return detector.Put(v, t, nullptr) ? 1 : 0; });

    const double ppgRate = 1000;
    PpgOptions po;
    po.noise = 3;
    const std::vector<float> ppg =
        SyntheticPpg(ppgRate, seconds, BeatTimes(0.4, seconds, {0.8, 0.75, 0.9}), po);
    PpgDeviceChain ppgChain(static_cast<float>(ppgRate));
    const Result p =
        Time(ppg, ppgRate, passes, [&](float v, float t) { return ppgChain.Put(v, t) ? 1 : 0; });

    std::printf("ECG device path (4 filters + 2 detectors): %.2f M samples/s = %.0f x 1024 Hz, "
                "%ld beats, %ld allocations\n",
                e.samplesPerSecond / 1e6, e.samplesPerSecond / ecgRate, e.beats, e.allocations);
    std::printf(
        "oximeter path (3 filters + pulse-wave detector): %.2f M samples/s = %.0f x 1000 Hz, "
        "%ld pulses, %ld allocations\n",
        p.samplesPerSecond / 1e6, p.samplesPerSecond / ppgRate, p.beats, p.allocations);
    std::printf("adaptive detector alone, wide beats among them: %.2f M samples/s = %.0f x "
                "1024 Hz, %ld beats of %zu, %ld allocations\n",
                d.samplesPerSecond / 1e6, d.samplesPerSecond / ecgRate, d.beats,
                mixedBeats.size() * static_cast<size_t>(passes), d.allocations);
    return e.allocations == 0 && p.allocations == 0 && d.allocations == 0 && e.beats > 0 &&
                   p.beats > 0 && d.beats > 0
               ? 0
               : 1;
}
