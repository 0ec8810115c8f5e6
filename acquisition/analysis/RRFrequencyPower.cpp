#include "acquisition/analysis/RRFrequencyPower.h"

#include "acquisition/analysis/DspFFT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace pulvex {
namespace {

constexpr int cFFTSize = 1024;
constexpr int cSpectrumCount = 512;
// Restores the power that the Hann window takes away (√(8/3)).
constexpr double cHannGain = 1.635;

// Adds a third of the segment's power to every bin; halving bin 0 before
// doubling all of them keeps the one-sided DC power right.
void SegmentPower(TdspFFT& fft, TRRIndices& Res, double weight)
{
    auto re = fft.RealOut();
    auto im = fft.ImagOut();
    re[0] = re[0] * 0.5f;
    im[0] = im[0] * 0.5f;
    for (int k = 0; k < cSpectrumCount; ++k) {
        const double r = re[k];
        const double i = im[k];
        const float power =
            static_cast<float>((r * r + i * i) * 2.0 / (double(cFFTSize) * cFFTSize) * weight);
        Res.SpectrumBins[k] = static_cast<float>(Res.SpectrumBins[k] + power / 3.0);
    }
}

// Points of a segment; a segment never holds more points than the transform.
int SegmentLength(int first, int last)
{
    return std::min(last, first + cFFTSize - 1) - first + 1;
}

float SegmentScale(int len)
{
    return len > 0 ? static_cast<float>(double(cFFTSize) / len) : 1.0f;
}

// Transforms x[first … last] with its mean removed, Hann-windowed and scaled
// up to the transform's length. The bands are later divided by the last
// segment's scale only, so every segment's power is brought to that scale
// (long series have segments of very different lengths).
void AddSpectrumSegment(TdspFFT& fft, std::span<const float> x, int first, int last,
                        float lastScale, TRRIndices& Res)
{
    const int len = SegmentLength(first, last);
    if (len <= 0)
        return;
    const float scale = SegmentScale(len);
    // The mean of the points the segment keeps, not of the whole range it was given.
    float sum = 0;
    for (int i = first; i < first + len; ++i)
        sum += x[i];
    const float mean = static_cast<float>(double(sum) / len);

    fft.Clear();
    auto in = fft.RealIn();
    for (int i = 0; i < len; ++i) {
        const double hann = WindowValue(fwHanning, i, len);
        in[i] = static_cast<float>(hann * (double(x[first + i]) - mean) * cHannGain * scale);
    }
    fft.FFT();
    SegmentPower(fft, Res, double(lastScale) / scale);
}

} // namespace

float CalcRRSpectrum(std::span<const float> Intervals, TRRIndices& Res)
{
    TdspFFT fft;
    fft.SetBufferSize(cFFTSize);
    Res.SpectrumCount = cSpectrumCount;
    Res.SpectrumStep = static_cast<float>(1000.0 / (double(cFFTSize) * Res.RRNN));
    std::fill_n(Res.SpectrumBins.begin(), cSpectrumCount, 0.0f);

    const int count = static_cast<int>(Intervals.size());
    const int L = std::min(cFFTSize, count - 1);
    const int h = L / 2;
    const int quarter = static_cast<int>(std::nearbyint(L / 4.0));
    const std::array<std::pair<int, int>, 3> segments{{
        {0, h - 1},
        {quarter, quarter + h - 1},
        {L - h, count - 1},
    }};
    const float lastScale = SegmentScale(SegmentLength(segments[2].first, segments[2].second));
    for (const auto& [first, last] : segments)
        AddSpectrumSegment(fft, Intervals, first, last, lastScale, Res);
    return lastScale;
}

void CalcRRBands(TRRIndices& Res, float Scale)
{
    float hf = 0;
    float lf = 0;
    float vlf = 0;
    for (int c = 0; c < cSpectrumCount; ++c) {
        const float f = static_cast<float>(c * double(Res.SpectrumStep));
        const float p = Res.SpectrumBins[c];
        if (f >= 0.15 && f <= 0.4)
            hf += p;
        else if (f >= 0.04 && f < 0.15)
            lf += p;
        else if (f >= 0.003 && f < 0.04)
            vlf += p;
    }
    Res.HF = hf / Scale;
    Res.LF = lf / Scale;
    Res.VLF = vlf / Scale;

    Res.TP = Res.HF + Res.LF + Res.VLF;
    const double tp = Res.TP;
    if (Res.TP != Res.VLF) {
        Res.LFnu = static_cast<float>(Res.LF / (tp - Res.VLF) * 100.0);
        Res.HFnu = static_cast<float>(Res.HF / (tp - Res.VLF) * 100.0);
    } else {
        Res.LFnu = 0;
        Res.HFnu = 0;
    }
    if (Res.TP > 0) {
        Res.HFPercent = static_cast<float>(Res.HF / tp * 100.0);
        Res.LFPercent = static_cast<float>(Res.LF / tp * 100.0);
        Res.VLFPercent = static_cast<float>(Res.VLF / tp * 100.0);
    } else {
        Res.HFPercent = 0;
        Res.LFPercent = 0;
        Res.VLFPercent = 0;
    }
    Res.LF_HF = Res.HF > 0 ? static_cast<float>(double(Res.LF) / Res.HF) : 0.0f;
    Res.IC = Res.VLF > 0 ? static_cast<float>((double(Res.HF) + Res.LF) / Res.VLF) : 1.0f;
}

} // namespace pulvex
