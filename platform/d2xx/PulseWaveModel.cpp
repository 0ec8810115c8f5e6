#include "platform/d2xx/PulseWaveModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace d2xx {

namespace {

// Sits inside the 0..1200 amplitude scale the results view opens a pulse wave with.
constexpr double Baseline = 250.0;
constexpr double Amplitude = 700.0;
constexpr double SystolicPeak = 0.14; // s after onset
constexpr double RiseWidth = 0.05;
constexpr double FallWidth = 0.12;
constexpr double DicroticDelay = 0.36;
constexpr double DicroticWidth = 0.06;
constexpr double DicroticShare = 0.3;
constexpr double BeatLength = 1.3;  // s; the shape is nil beyond
constexpr double BreathRate = 0.25; // Hz
constexpr double FirstOnset = 0.3;

std::uint64_t SplitMix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Uniform(std::uint64_t& state)
{
    return static_cast<double>(SplitMix(state) >> 11) * (1.0 / 9007199254740992.0);
}

double Gauss(std::uint64_t& state)
{
    double u1 = std::max(Uniform(state), 1e-12);
    double u2 = Uniform(state);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

} // namespace

TPulseWaveModel::TBeatClock::TBeatClock(double heartRate, double variability, std::uint32_t seed)
    : FMeanInterval(60.0 / heartRate), FVariability(variability),
      FState(0x5EEDull * 1000003ull + seed), FOnset(FirstOnset),
      FPhase(2.0 * std::numbers::pi * Uniform(FState))
{
}

double TPulseWaveModel::TBeatClock::NextOnset()
{
    double onset = FOnset;
    double t = onset;
    double modulation = 0.04 * std::sin(2.0 * std::numbers::pi * BreathRate * t) +
                        0.025 * std::sin(2.0 * std::numbers::pi * 0.1 * t + FPhase) +
                        0.015 * Gauss(FState);
    double interval = FMeanInterval * (1.0 + FVariability * modulation);
    FOnset += std::clamp(interval, 0.3, 2.0);
    return onset;
}

TPulseWaveModel::TPulseWaveModel(double heartRate, double variability, std::uint32_t seed,
                                 int frameRate)
    : FHeartRate(heartRate), FVariability(variability), FSeed(seed), FFrameRate(frameRate),
      FClock(heartRate, variability, seed), FNoise(0xA11CEull + seed)
{
    double best = -1;
    for (double tau = 0; tau < 0.5; tau += 0.0001) {
        double v = Shape(tau);
        if (v > best) {
            best = v;
            FPeakDelay = tau;
        }
    }
    FNextOnset = FClock.NextOnset();
}

double TPulseWaveModel::Shape(double tau)
{
    if (tau < 0 || tau > BeatLength)
        return 0;
    double width = tau < SystolicPeak ? RiseWidth : FallWidth;
    double s = (tau - SystolicPeak) / width;
    double d = (tau - DicroticDelay) / DicroticWidth;
    return Amplitude * (std::exp(-s * s) + DicroticShare * std::exp(-d * d));
}

int TPulseWaveModel::NextSample()
{
    double t = static_cast<double>(FFrame++) / FFrameRate;
    while (FNextOnset <= t) {
        FOnsets.push_back(FNextOnset);
        FNextOnset = FClock.NextOnset();
    }
    while (!FOnsets.empty() && t - FOnsets.front() > BeatLength)
        FOnsets.pop_front();
    double v = Baseline + 30.0 * std::sin(2.0 * std::numbers::pi * BreathRate * t);
    for (double onset : FOnsets)
        v += Shape(t - onset);
    v += 1.5 * (2.0 * Uniform(FNoise) - 1.0);
    return std::clamp(static_cast<int>(std::lround(v)), 0, 4095);
}

std::vector<double> TPulseWaveModel::BeatTimes(double seconds) const
{
    TBeatClock clock(FHeartRate, FVariability, FSeed);
    std::vector<double> times;
    for (;;) {
        double peak = clock.NextOnset() + FPeakDelay;
        if (peak >= seconds)
            return times;
        times.push_back(peak);
    }
}

std::vector<double> SimulatedBeatTimes(double heartRate, double variability, std::uint32_t seed,
                                       double seconds)
{
    return TPulseWaveModel(heartRate, variability, seed, 1000).BeatTimes(seconds);
}

} // namespace d2xx
