#include "acquisition/analysis/DspWindows.h"

#include <cmath>
#include <numbers>

namespace pulvex {

float WindowValue(TdspWindow kind, int i, int n)
{
    const long double pi = std::numbers::pi_v<long double>;
    const long double x = i;
    const long double len = n;
    const long double centred = 2 * x - len;
    long double v = 1;
    switch (static_cast<unsigned>(kind) % 128u) {
    case fwHamming:
        v = 0.54L - 0.46L * std::cos(2 * pi * x / len);
        break;
    case fwHanning:
        v = 0.5L - 0.5L * std::cos(2 * pi * x / len);
        break;
    case fwBlackman:
        v = 0.42L - 0.5L * std::cos(2 * pi * x / len) + 0.08L * std::cos(4 * pi * x / len);
        break;
    case fwGaussian:
        v = std::exp(-0.5L * centred * centred / (len * len));
        break;
    case fwWelch: {
        const long double r = centred / (len + 1);
        v = 1 - r * r;
        break;
    }
    case fwParzen:
        v = 1 - std::fabs(centred) / (len + 1);
        break;
    default:
        break;
    }
    return static_cast<float>(v);
}

void FillWindow(TdspWindow kind, std::span<float> Coefficients)
{
    const int n = static_cast<int>(Coefficients.size());
    for (int i = 0; i < n; ++i)
        Coefficients[i] = WindowValue(kind, i, n);
}

} // namespace pulvex
