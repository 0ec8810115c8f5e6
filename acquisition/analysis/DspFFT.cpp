#include "acquisition/analysis/DspFFT.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pulvex {

TdspCustomFFT::TdspCustomFFT()
{
    FBufPos = 1;
    SetPower(9);
}

void TdspCustomFFT::SetPower(TdspFFTPower value)
{
    value = std::clamp(value, 2, 15);
    if (value == FPower)
        return;
    FPower = value;
    FBufferSize = 1 << FPower;
    FBufferSize2 = FBufferSize / 2;
    FDivN = static_cast<float>(1.0 / FBufferSize);
    FDivN2 = static_cast<float>(1.0 / FBufferSize2);
    FWindowCoeffs.assign(FBufferSize, 0.0f);
    FRealIn.assign(FBufferSize, 0.0f);
    FImagIn.assign(FBufferSize, 0.0f);
    FRealOut.assign(FBufferSize, 0.0f);
    FImagOut.assign(FBufferSize, 0.0f);
    Clear();
    BuildTables();
    SetWindow(FWindow);
}

void TdspCustomFFT::SetBufferSize(int value)
{
    if (value == FBufferSize)
        return;
    int power = 0;
    while (power < 15 && (2 << power) <= value)
        ++power;
    SetPower(power);
}

void TdspCustomFFT::SetWindow(TdspWindow value)
{
    FWindow = value;
    FillWindow(FWindow, FWindowCoeffs);
}

void TdspCustomFFT::Clear()
{
    std::fill(FRealIn.begin(), FRealIn.end(), 0.0f);
    std::fill(FImagIn.begin(), FImagIn.end(), 0.0f);
    std::fill(FRealOut.begin(), FRealOut.end(), 0.0f);
    std::fill(FImagOut.begin(), FImagOut.end(), 0.0f);
}

void TdspCustomFFT::BuildTables()
{
    const int n = FBufferSize;
    FBitRevTable.resize(n);
    for (int i = 0; i < n; ++i)
        FBitRevTable[i] = i;
    int k = 0;
    for (int j = 0; j < n; ++j) {
        if (j < k)
            std::swap(FBitRevTable[j], FBitRevTable[k]);
        int m = n / 2;
        while (m > 0 && m <= k) {
            k -= m;
            m /= 2;
        }
        k += m;
    }

    FCosTable.resize(FPower);
    FSinTable.resize(FPower);
    for (int s = 0; s < FPower; ++s) {
        const long double angle = std::numbers::pi_v<long double> / static_cast<long double>(1 << s);
        FCosTable[s] = static_cast<float>(std::cos(angle));
        FSinTable[s] = static_cast<float>(std::sin(angle));
    }
}

void TdspCustomFFT::Transform(int direction)
{
    const int n = FBufferSize;
    for (int i = 0; i < n; ++i) {
        FRealOut[i] = FRealIn[FBitRevTable[i]];
        FImagOut[i] = FImagIn[FBitRevTable[i]];
    }
    float* re = FRealOut.data();
    float* im = FImagOut.data();
    // Products and sums are computed in double and stored as float, so every
    // stored value is rounded once, as in single-precision arithmetic.
    for (int s = 0; s < FPower; ++s) {
        const int span = 2 << s;
        const int half = span / 2;
        const double wr = FCosTable[s];
        const double wi = direction * static_cast<double>(FSinTable[s]);
        float ur = 1.0f;
        float ui = 0.0f;
        for (int j = 0; j < half; ++j) {
            for (int p = j; p < n; p += span) {
                const int q = p + half;
                const float tr = static_cast<float>(double(re[q]) * ur - double(im[q]) * ui);
                const float ti = static_cast<float>(double(re[q]) * ui + double(im[q]) * ur);
                re[q] = re[p] - tr;
                im[q] = im[p] - ti;
                re[p] = re[p] + tr;
                im[p] = im[p] + ti;
            }
            const float nr = static_cast<float>(ur * wr - ui * wi);
            const float ni = static_cast<float>(ur * wi + ui * wr);
            ur = nr;
            ui = ni;
        }
    }
}

void TdspCustomFFT::FFT()
{
    if (FWindow != fwNone) {
        for (int i = 0; i < FBufferSize; ++i)
            FRealIn[i] = FRealIn[i] * FWindowCoeffs[i];
    }
    Transform(+1);
}

void TdspCustomFFT::IFFT()
{
    Transform(-1);
    for (int i = 0; i < FBufferSize; ++i) {
        FRealOut[i] = FRealOut[i] * FDivN;
        FImagOut[i] = FImagOut[i] * FDivN;
    }
}

void TdspCustomFFT::CalculateMagnitudes()
{
    FRealOut[0] = FRealOut[0] * 0.5f;
    for (int k = 0; k < FBufferSize2; ++k) {
        const double re = FRealOut[k];
        const double im = FImagOut[k];
        FRealOut[k] = static_cast<float>(std::sqrt(re * re + im * im) * FDivN2);
    }
}

} // namespace pulvex
