#include "acquisition/dsp/dspIIRFilter.h"

#include "platform/core/CNumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace pulvex {

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;

// Magnitude-normalised Bessel prototype poles; order n starts at entry Round(n^2 / 4).
constexpr long double BesselPoles[20][2] = {
    {-1.00000000000L, 0.00000000000L}, {-1.10160133059L, 0.63600982476L},
    {-1.32267579991L, 0.00000000000L}, {-1.04740916101L, 0.99926443628L},
    {-1.37006783055L, 0.41024971749L}, {-0.99520876435L, 1.25710573945L},
    {-1.50231627145L, 0.00000000000L}, {-1.38087732586L, 0.71790958763L},
    {-0.95767654856L, 1.47112432073L}, {-1.57149040362L, 0.32089637422L},
    {-1.38185809760L, 0.97147189071L}, {-0.93065652295L, 1.66186326894L},
    {-1.68436817927L, 0.00000000000L}, {-1.61203876622L, 0.58924450693L},
    {-1.37890321680L, 1.19156677780L}, {-0.90986778062L, 1.83645135304L},
    {-1.75740840040L, 0.27286757510L}, {-1.63693941813L, 0.82279562514L},
    {-1.37384121764L, 1.38835657588L}, {-0.89286971885L, 1.99832584364L},
};

void AddPole(TdspPoles& p, TdspComplex z)
{
    if (z.re < 0 && p.NumPoles < 33)
        p.Poles[p.NumPoles++] = z;
}

// Multiplies out the roots into c[0..n]; a coefficient left with an imaginary part means the
// roots were not conjugate pairs, which is reported but not fatal.
void Expand(const TdspComplex* roots, int n, TdspComplex* c, std::string& error)
{
    for (int i = 0; i <= n; ++i)
        c[i] = {};
    c[0] = {1, 0};
    for (int r = 0; r < n; ++r) {
        const TdspComplex w = roots[r];
        for (int i = r + 1; i >= 1; --i)
            c[i] = CAdd(CMul(CNeg(w), c[i]), c[i - 1]);
        c[0] = CMul(CNeg(w), c[0]);
    }
    for (int i = 0; i <= n; ++i) {
        if (std::fabs(c[i].im) > 1e-10L) {
            char line[96];
            std::snprintf(line, sizeof line,
                          "Coeff of z^%d is not real; poles/zeros are not complex conjugates\r\n",
                          i);
            error += line;
        }
    }
}

} // namespace

TdspCustomIIRFilter::TdspCustomIIRFilter()
{
    DesignFilter();
    Reset();
}

namespace {

// One step of the recursion over n taps (a constant for the usual lengths, so the compiler
// lays the sums out flat). The terms of older samples are summed first, side by side; the
// newest output and then the new input come last, so a chain of filters waits only for one
// multiply and add per filter.
template <int N>
inline double Step(int n, double s, const double* __restrict in, const double* __restrict out,
                   const double* __restrict ci, const double* __restrict co)
{
    if constexpr (N > 0)
        n = N;
    double a = in[0] * ci[0];
    if (n > 1) {
        a += in[1] * ci[1];
        double b = out[1] * co[1];
        for (int k = 2; k < n; ++k) {
            a += in[k] * ci[k];
            b += out[k] * co[k];
        }
        a += b;
    }
    return (a + out[0] * co[0]) + s;
}

} // namespace

double TdspCustomIIRFilter::Filter(double x)
{
    const int n = FTaps;
    const double s = x * FRunGain;
    if (n == 0)
        return s;
    const double* in = FInputs + FPos;
    const double* out = FOutputs + FPos;
    double y;
    switch (n) {
    case 1:
        y = Step<1>(n, s, in, out, FRunInput, FRunOutput);
        break;
    case 2:
        y = Step<2>(n, s, in, out, FRunInput, FRunOutput);
        break;
    case 4:
        y = Step<4>(n, s, in, out, FRunInput, FRunOutput);
        break;
    case 8:
        y = Step<8>(n, s, in, out, FRunInput, FRunOutput);
        break;
    default:
        y = Step<0>(n, s, in, out, FRunInput, FRunOutput);
        break;
    }
    // A filter left with silence decays towards zero; below this it would turn denormal,
    // which is many times slower, long before the value could matter.
    if (std::fabs(y) < 1e-30)
        y = 0;
    FPos = FPos == 0 ? n - 1 : FPos - 1;
    FInputs[FPos] = FInputs[FPos + n] = s;
    FOutputs[FPos] = FOutputs[FPos + n] = y;
    return y;
}

void TdspCustomIIRFilter::Reset()
{
    std::fill(std::begin(FInputs), std::end(FInputs), 0.0);
    std::fill(std::begin(FOutputs), std::end(FOutputs), 0.0);
    FPos = 0;
}

void TdspCustomIIRFilter::PrepareRun()
{
    const int n = std::min(FNumberOfCoefficients, 32);
    // Another length leaves the delay lines meaningless.
    if (n != FTaps) {
        FTaps = n;
        Reset();
    }
    FRunGain = static_cast<double>(FGain);
    for (int k = 0; k < n; ++k) {
        FRunInput[k] = static_cast<double>(InputCoefficients[n - 1 - k]);
        FRunOutput[k] = static_cast<double>(OutputCoefficients[n - 1 - k]);
    }
}

void TdspCustomIIRFilter::Loaded()
{
    FLoading = false;
    DesignFilter();
}

void TdspCustomIIRFilter::SetKind(TdspIIRFilterKind Value)
{
    const int v = static_cast<int>(Value);
    if (v < 0 || v > 2 || Value == FKind)
        return;
    FKind = Value;
    DesignFilter();
}

void TdspCustomIIRFilter::SetResponse(TdspIIRFilterResponse Value)
{
    const int v = static_cast<int>(Value);
    if (v < 0 || v > 3 || Value == FResponse)
        return;
    FResponse = Value;
    DesignFilter();
    Reset();
}

void TdspCustomIIRFilter::SetOrder(TdspIIRFilterOrder Value)
{
    if (Value < 1 || Value > 8 || Value == FOrder)
        return;
    FOrder = Value;
    DesignFilter();
    Reset();
}

long double TdspCustomIIRFilter::Frequency2() const
{
    return IsBandResponse() ? FFrequency2 : FFrequency1;
}

void TdspCustomIIRFilter::SetFrequency(int Index, long double Value)
{
    if (!FLoading) {
        const long double top = FSampleRate / 2 - 0.0001L;
        if (!(Value >= 1e-10L)) // also catches NaN
            Value = 1e-10L;
        if (Value > top)
            Value = top;
    }
    long double& f = Index == 1 ? FFrequency1 : FFrequency2;
    if (Value == f)
        return;
    f = Value;
    DesignFilter();
}

void TdspCustomIIRFilter::SetSampleRate(long double Value)
{
    if (!(Value > 0) || Value == FSampleRate)
        return;
    FSampleRate = Value;
    const long double top = FSampleRate / 2 - 0.0001L;
    FFrequency1 = std::min(FFrequency1, top);
    FFrequency2 = std::min(FFrequency2, top);
    DesignFilter();
}

void TdspCustomIIRFilter::SetRipple(long double Value)
{
    Value = std::fabs(Value);
    if (!(Value >= 0.1L))
        Value = 0.1L;
    if (Value == FRipple)
        return;
    FRipple = Value;
    if (FKind == TdspIIRFilterKind::fkChebyshev)
        DesignFilter();
}

void TdspCustomIIRFilter::DesignFilter()
{
    if (FLoading)
        return;

    // Normalised corner frequencies, kept inside (0, 0.5) and in order.
    const long double m = FOrder * 0.0001L;
    long double a1 = FFrequency1 / FSampleRate;
    long double a2 = (IsBandResponse() ? FFrequency2 : FFrequency1) / FSampleRate;
    for (long double* a : {&a1, &a2}) {
        if (!(*a >= m))
            *a = m;
        if (*a >= 0.5L - 2 * m)
            *a = 0.5L - 2 * m;
    }
    if (a2 < a1)
        std::swap(a1, a2);
    if (!IsBandResponse())
        a2 = a1;
    else if (a2 - a1 < m)
        a2 += m;

    FSPlane = TdspPoles{};
    FZPlane = TdspPoles{};

    // Analogue low-pass prototype.
    if (FKind == TdspIIRFilterKind::fkBessel) {
        int p = static_cast<int>(std::nearbyint(FOrder * FOrder / 4.0));
        if (FOrder % 2 == 1)
            AddPole(FSPlane, CMake(BesselPoles[p][0], BesselPoles[p][1])), ++p;
        for (int i = 0; i < FOrder / 2; ++i, ++p) {
            AddPole(FSPlane, CMake(BesselPoles[p][0], BesselPoles[p][1]));
            AddPole(FSPlane, CMake(BesselPoles[p][0], -BesselPoles[p][1]));
        }
    } else {
        for (int i = 0; i < 2 * FOrder; ++i) {
            const long double theta =
                (FOrder % 2 == 1 ? i : i + 0.5L) * Pi / static_cast<long double>(FOrder);
            AddPole(FSPlane, CExpJ(theta));
        }
    }

    if (FKind == TdspIIRFilterKind::fkChebyshev) {
        const long double rip = std::pow(10.0L, FRipple / 10);
        const long double eps = std::max(std::sqrt(rip - 1), 1e-10L);
        const long double y = std::asinh(1 / eps) / FOrder;
        if (y > 0) {
            for (int i = 0; i < FSPlane.NumPoles; ++i) {
                FSPlane.Poles[i].re *= std::sinh(y);
                FSPlane.Poles[i].im *= std::cosh(y);
            }
        } else {
            FLastError =
                "Chebyshev filter error y=" + CNumberText(y, std::chars_format::general, 6) +
                "; must be .gt. 0.0";
        }
    }

    // Prewarped corners and the frequency transformation.
    long double w1 = 2 * std::tan(Pi * a1);
    long double w2 = 2 * std::tan(Pi * a2);
    const int n = FSPlane.NumPoles;
    switch (FResponse) {
    case TdspIIRFilterResponse::ftLowpass:
        for (int i = 0; i < n; ++i)
            FSPlane.Poles[i] = CScale(w1, FSPlane.Poles[i]);
        break;
    case TdspIIRFilterResponse::ftHighpass:
        for (int i = 0; i < n; ++i) {
            FSPlane.Poles[i] = CDiv(CMake(w1, 0), FSPlane.Poles[i]);
            FSPlane.Zeros[i] = {};
        }
        FSPlane.NumZeros = n;
        break;
    case TdspIIRFilterResponse::ftBandpass:
    case TdspIIRFilterResponse::ftBandstop: {
        if (w2 < w1)
            std::swap(w1, w2);
        const long double w0 = std::sqrt(w1 * w2);
        const long double bw = std::max(w2 - w1, FOrder * 0.0001L);
        const bool pass = FResponse == TdspIIRFilterResponse::ftBandpass;
        for (int i = 0; i < n; ++i) {
            const TdspComplex p = FSPlane.Poles[i];
            const TdspComplex h = pass ? CScale(bw / 2, p) : CDiv(CMake(bw / 2, 0), p);
            const TdspComplex t = CSqrt(CSub(CMake(1, 0), CSqr(CDiv(CMake(w0, 0), h))));
            FSPlane.Poles[i] = CMul(h, CAdd(CMake(1, 0), t));
            FSPlane.Poles[n + i] = CMul(h, CSub(CMake(1, 0), t));
            if (pass) {
                FSPlane.Zeros[i] = {};
            } else {
                FSPlane.Zeros[i] = CMake(0, w0);
                FSPlane.Zeros[n + i] = CMake(0, -w0);
            }
        }
        FSPlane.NumPoles = 2 * n;
        FSPlane.NumZeros = pass ? n : 2 * n;
        break;
    }
    }

    // Bilinear transform; zeros at -1 make up the count.
    auto bilinear = [](TdspComplex s) { return CDiv(CAdd(CMake(2, 0), s), CSub(CMake(2, 0), s)); };
    FZPlane.NumPoles = FSPlane.NumPoles;
    FZPlane.NumZeros = FSPlane.NumZeros;
    for (int i = 0; i < FSPlane.NumPoles; ++i)
        FZPlane.Poles[i] = bilinear(FSPlane.Poles[i]);
    for (int i = 0; i < FSPlane.NumZeros; ++i)
        FZPlane.Zeros[i] = bilinear(FSPlane.Zeros[i]);
    while (FZPlane.NumZeros < FZPlane.NumPoles)
        FZPlane.Zeros[FZPlane.NumZeros++] = CMake(-1, 0);

    const int N = FZPlane.NumPoles;
    FNumberOfCoefficients = N;

    TdspComplex a[33];
    TdspComplex b[33];
    std::string error;
    Expand(FZPlane.Zeros, N, a, error);
    if (!error.empty())
        FLastError = error;
    error.clear();
    Expand(FZPlane.Poles, N, b, error);
    if (!error.empty())
        FLastError = error;

    const TdspComplex dcGain = CRatio(a, N, b, N, CMake(1, 0));
    const TdspComplex centreGain = CRatio(a, N, b, N, CExpJ(Pi * (a1 + a2)));
    const TdspComplex halfRateGain = CRatio(a, N, b, N, CMake(-1, 0));

    for (int i = 0; i <= N; ++i) {
        InputCoefficients[i] = a[i].re / b[N].re;
        OutputCoefficients[i] = -b[i].re / b[N].re;
    }

    TdspComplex g;
    switch (FResponse) {
    case TdspIIRFilterResponse::ftLowpass:
        g = dcGain;
        break;
    case TdspIIRFilterResponse::ftHighpass:
        g = halfRateGain;
        break;
    case TdspIIRFilterResponse::ftBandpass:
        g = centreGain;
        break;
    case TdspIIRFilterResponse::ftBandstop:
        g = CSqrt(CMul(dcGain, halfRateGain));
        break;
    }
    FGain = 1 / CAbs(g);
    PrepareRun();

    if (!FManualReset)
        Reset();
}

float TdspCustomIIRFilter::GetFrequencyResponse(float Frequency) const
{
    const int N = FNumberOfCoefficients;
    TdspComplex num[33];
    TdspComplex den[33];
    for (int i = 0; i <= N; ++i) {
        num[i] = CMake(InputCoefficients[i], 0);
        den[i] = CMake(-OutputCoefficients[i], 0);
    }
    const TdspComplex h = CRatio(num, N, den, N, CExpJ(2 * Pi * Frequency / FSampleRate));
    return static_cast<float>(CAbs(h) * FGain);
}

float TdspCustomIIRFilter::GetPhaseResponse(float Frequency) const
{
    const int N = FNumberOfCoefficients;
    TdspComplex num[33];
    TdspComplex den[33];
    for (int i = 0; i <= N; ++i) {
        num[i] = CMake(InputCoefficients[i], 0);
        den[i] = CMake(-OutputCoefficients[i], 0);
    }
    const TdspComplex h = CRatio(num, N, den, N, CExpJ(2 * Pi * Frequency / FSampleRate));
    if (CAbs(h) * FGain <= 1e-20L)
        return -1;
    return static_cast<float>(CArg(h) / (2 * Pi) + 0.5L);
}

std::string TdspCustomIIRFilter::CoefficientsText() const
{
    std::string text = "Gain: " + CNumberText(FGain, std::chars_format::scientific, 6) +
                       "\r\nInput coefficients:\r\n\r\n";
    for (int i = 0; i <= FNumberOfCoefficients; ++i)
        text += "    " + CNumberText(InputCoefficients[i], std::chars_format::general, 15) + "\r\n";
    text += "\r\nOutput coefficients:\r\n\r\n";
    for (int i = 0; i <= FNumberOfCoefficients; ++i)
        text +=
            "    " + CNumberText(OutputCoefficients[i], std::chars_format::general, 15) + "\r\n";
    return text;
}

} // namespace pulvex
