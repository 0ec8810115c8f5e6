#pragma once
// A plausible ECG for pictures and timings: P, QRS and T waves as Gaussians around
// beats whose interval breathes between about 0.75 and 0.9 s. Values in µV.
#include <cmath>
#include <cstddef>
#include <vector>

namespace pulvex::testdata {

inline std::vector<double> SyntheticBeats(double seconds, double firstBeat = 0.35)
{
    std::vector<double> beats;
    unsigned noise = 12345;
    for (double t = firstBeat; t < seconds + 1; ) {
        beats.push_back(t);
        noise = noise * 1103515245u + 12345u;
        const double jitter = ((noise >> 16) % 1000) / 1000.0 - 0.5;
        t += 0.82 + 0.06 * std::sin(2 * M_PI * t / 5.5) + 0.03 * jitter;
    }
    return beats;
}

inline double EcgAt(double dt) // dt: seconds from the R peak
{
    auto g = [dt](double a, double mu, double s) { return a * std::exp(-0.5 * (dt - mu) * (dt - mu) / (s * s)); };
    return g(120, -0.20, 0.025) + g(-90, -0.035, 0.010) + g(1150, 0, 0.009) + g(-260, 0.03, 0.010) +
           g(280, 0.26, 0.045);
}

// Fills pairs (time, value) at rate Hz; beats as from SyntheticBeats.
inline void FillSyntheticEcg(float* pairs, size_t count, double rate, const std::vector<double>& beats)
{
    size_t b = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = i / rate;
        while (b + 1 < beats.size() && beats[b + 1] <= t)
            ++b;
        double v = 15 * std::sin(2 * M_PI * 0.25 * t); // breathing wander
        if (b < beats.size())
            v += EcgAt(t - beats[b]);
        if (b + 1 < beats.size())
            v += EcgAt(t - beats[b + 1]);
        pairs[2 * i] = float(t);
        pairs[2 * i + 1] = float(v);
    }
}

} // namespace pulvex::testdata
