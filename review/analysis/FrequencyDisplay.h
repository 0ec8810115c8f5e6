#pragma once
// The spectrum with its coloured frequency bands, and the two power pies.
#include "acquisition/analysis/RRData.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <vector>

namespace pulvex {

enum class TSpectrumBand {
    Gray, // below 0.003 Hz and from 0.4 Hz
    VLF,  // 0.003 … < 0.04 Hz
    LF,   // 0.04 … < 0.15 Hz
    HF,   // 0.15 … < 0.4 Hz
};

TSpectrumBand SpectrumBandOf(double f);
uint32_t SpectrumBandColor(TSpectrumBand band); // system colour

// Consecutive bins of one colour. Points starts with the last bin of the run
// before (when there is one), so the runs join and each segment takes the colour
// of its end point.
struct TSpectrumRun {
    uint32_t Color = 0;
    std::vector<QPointF> Points;
};

struct TSpectrumData {
    std::vector<QPointF> Points;  // (frequency Hz, power ms²) per bin
    std::vector<uint32_t> Colors; // per bin
    std::vector<TSpectrumRun> Runs;
    double AxisMax = 10; // left axis from 0
};

// Left-axis top from the largest VLF-or-grey power m1 and the largest LF-or-HF
// power m2: a dominant VLF peak never squeezes the LF and HF bands by more than two.
double SpectrumAxisMax(double m1, double m2);

TSpectrumData MakeSpectrum(const TRRIndices& Ind);

struct TPieSlice {
    QString Label;
    double Value = 0;
    uint32_t Color = 0;
};

struct TSpectrumPies {
    std::vector<TPieSlice> Power; // HF, LF, VLF
    std::vector<TPieSlice> LFHF;  // HFnu, LFnu
};

// Both pies empty when HFnu is below 0.00001 (nothing was analysed).
TSpectrumPies MakeSpectrumPies(const TRRIndices& Ind);

} // namespace pulvex
