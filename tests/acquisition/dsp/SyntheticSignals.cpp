#include "SyntheticSignals.h"

#include <cmath>
#include <numbers>
#include <random>
#include <span>

namespace pulvex::test {

namespace {

struct Wave {
    double offset; // s from the R peak
    double height; // relative to R
    double width;  // s, standard deviation
};

// P, Q, R, S, T.
constexpr Wave EcgWaves[] = {
    {-0.20, 0.12, 0.025},  {-0.025, -0.10, 0.008}, {0.0, 1.0, 0.010},
    {0.025, -0.25, 0.008}, {0.28, 0.30, 0.040},
};

double Gauss(double t, double width)
{
    return std::exp(-0.5 * (t / width) * (t / width));
}

} // namespace

std::vector<double> BeatTimes(double first, double seconds, const std::vector<double>& rr)
{
    std::vector<double> t;
    size_t k = 0;
    for (double x = first; x < seconds; x += rr[k++ % rr.size()])
        t.push_back(x);
    return t;
}

std::vector<float> SyntheticEcg(double rate, double seconds, const std::vector<double>& beatTimes,
                                const EcgOptions& o)
{
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<double> x(n, 0.0);
    for (size_t k = 0; k < beatTimes.size(); ++k) {
        const double b = beatTimes[k];
        const double wide = k < o.ventricularWidth.size() ? o.ventricularWidth[k] : 0;
        // R and S each span about half the complex (four standard deviations of each).
        const Wave ventricular[] = {
            {0.0, 0.8, wide / 5}, {wide / 2, -0.3, wide / 5}, {wide / 2 + 0.25, -0.40, 0.06}};
        const auto waves = wide > 0 ? std::span<const Wave>(ventricular) : std::span(EcgWaves);
        // Only samples within half a second of the beat carry its waves.
        const long from = std::max(0L, static_cast<long>((b - 0.5) * rate));
        const long to = std::min(static_cast<long>(n), static_cast<long>((b + 0.6) * rate) + 1);
        for (long i = from; i < to; ++i) {
            const double t = i / rate - b;
            for (const Wave& w : waves)
                x[static_cast<size_t>(i)] += o.rWaveUv * w.height * Gauss(t - w.offset, w.width);
        }
    }
    std::mt19937 gen(o.seed);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = i / rate;
        double v = x[i];
        if (o.inverted)
            v = -v;
        v += o.offsetUv;
        v += o.baselineWanderUv * std::sin(2 * std::numbers::pi * o.baselineWanderHz * t);
        v += o.mainsUv * std::sin(2 * std::numbers::pi * o.mainsHz * t);
        v += o.noiseUv * noise(gen);
        if (o.artefactTime >= 0 && std::fabs(t - o.artefactTime) <= 0.01)
            v += o.artefactUv;
        out[i] = static_cast<float>(v);
    }
    return out;
}

std::vector<float> SyntheticPpg(double rate, double seconds, const std::vector<double>& peakTimes,
                                const PpgOptions& o)
{
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<double> x(n, 0.0);
    for (double p : peakTimes) {
        const long from = std::max(0L, static_cast<long>((p - 0.5) * rate));
        const long to = std::min(static_cast<long>(n), static_cast<long>((p + 0.8) * rate) + 1);
        for (long i = from; i < to; ++i) {
            const double t = i / rate - p;
            // Steep systolic rise, slower fall, and a small dicrotic wave well after the peak.
            const double systolic = t < 0 ? Gauss(t, o.riseWidth) : Gauss(t, o.fallWidth);
            x[static_cast<size_t>(i)] +=
                o.amplitude * (systolic + o.dicrotic * Gauss(t - 0.35, 0.05));
        }
        const long peak = std::lround(p * rate);
        if (peak >= 0 && peak < static_cast<long>(n))
            x[static_cast<size_t>(peak)] += o.peakMark;
    }
    std::mt19937 gen(o.seed);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(o.baseline + x[i] + o.noise * noise(gen));
    return out;
}

} // namespace pulvex::test
