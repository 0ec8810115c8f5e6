#pragma once
// Radix-2 FFT of single-precision data held in the component's own buffers.
// The forward transform uses e^{+j2πkn/N}: for real input it is the complex
// conjugate of the usual one, with the same magnitudes and powers.
#include "acquisition/analysis/DspWindows.h"

#include <span>
#include <vector>

namespace pulvex {

using TdspFFTPower = int; // 2 … 15; the transform size is 2^Power

class TdspCustomFFT {
public:
    TdspCustomFFT();

    TdspFFTPower Power() const { return FPower; }
    // Clamped to 2 … 15; a new size reallocates and clears the buffers.
    void SetPower(TdspFFTPower value);
    int BufferSize() const { return FBufferSize; }
    int BufferSize2() const { return FBufferSize2; }
    // Takes the largest power of two not above the value.
    void SetBufferSize(int value);
    TdspWindow Window() const { return FWindow; }
    void SetWindow(TdspWindow value);

    // Zeroes RealIn, ImagIn, RealOut and ImagOut.
    void Clear();
    // Applies the window to RealIn (in place), then transforms In into Out.
    void FFT();
    // Inverse transform of In into Out, scaled by 1/N.
    void IFFT();
    // RealOut[k] := |Out[k]| × 2/N for k < N/2, with bin 0 halved first.
    void CalculateMagnitudes();

    std::span<float> RealIn() { return FRealIn; }
    std::span<float> ImagIn() { return FImagIn; }
    std::span<float> RealOut() { return FRealOut; }
    std::span<float> ImagOut() { return FImagOut; }
    std::span<const float> RealIn() const { return FRealIn; }
    std::span<const float> ImagIn() const { return FImagIn; }
    std::span<const float> RealOut() const { return FRealOut; }
    std::span<const float> ImagOut() const { return FImagOut; }
    std::span<const float> WindowCoeffs() const { return FWindowCoeffs; }

private:
    void BuildTables();
    void Transform(int direction);

    int FBufPos = 1;
    TdspFFTPower FPower = 0;
    TdspWindow FWindow = fwNone;
    std::vector<float> FWindowCoeffs;
    int FBufferSize = 0;
    int FBufferSize2 = 0;
    std::vector<float> FCosTable;
    std::vector<float> FSinTable;
    std::vector<int> FBitRevTable;
    float FDivN = 0;
    float FDivN2 = 0;
    std::vector<float> FRealIn;
    std::vector<float> FImagIn;
    std::vector<float> FRealOut;
    std::vector<float> FImagOut;
};

// The component as the program uses it: Power 9 (512 points), no window.
class TdspFFT : public TdspCustomFFT {};

} // namespace pulvex
