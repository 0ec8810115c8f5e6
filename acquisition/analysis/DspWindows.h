#pragma once
// Window functions for spectral analysis; used by the FFT component and
// directly by the RR spectrum.
#include <span>

namespace pulvex {

enum TdspWindow : int {
    fwNone = 0,
    fwHamming = 1,
    fwHanning = 2,
    fwBlackman = 3,
    fwGaussian = 4,
    fwWelch = 5,
    fwParzen = 6,
};

// Coefficient i of a window of n samples. The kind is taken modulo 128;
// fwNone and unknown kinds give 1.
float WindowValue(TdspWindow kind, int i, int n);

// Coefficients[i] := WindowValue(kind, i, n) for i < n, n = Coefficients.size().
void FillWindow(TdspWindow kind, std::span<float> Coefficients);

} // namespace pulvex
