#pragma once
// A seance's beats and the heart-rate-variability indices computed from them.
#include <array>
#include <vector>

namespace pulvex {

// One beat of a seance.
struct TRRData {
    float Rtime = 0;       // time of the beat, ms
    bool IsBad = false;    // the interval that starts at this beat is excluded
    bool IsYellow = false; // results-view mark; not used by the analysis
    int XPos = 0;          // results-view pixel column; not used by the analysis
};

// The beats of a session in time order.
using RRList = std::vector<TRRData>;

// Result of CalcRRIndices. Times in ms, powers in ms², frequencies in Hz.
struct TRRIndices {
    std::array<float, 513> SpectrumBins{}; // averaged power per bin; 0 … 511 written
    int SpectrumCount = 0;                 // 512
    float SpectrumStep = 0;                // bin width: 1000 / (1024 × RRNN)
    int HR = 0;                            // beats per minute
    float TP = 0;                          // HF + LF + VLF
    float HF = 0;                          // 0.15 … 0.4 Hz
    float LF = 0;                          // 0.04 … < 0.15 Hz
    float VLF = 0;                         // 0.003 … < 0.04 Hz
    float HFPercent = 0;
    float LFPercent = 0;
    float LFnu = 0;
    float HFnu = 0;
    float VLFPercent = 0;
    float LF_HF = 0;
    float RRNN = 0;  // mean interval
    float SDNN = 0;  // standard deviation (divided by the count)
    float RRMin = 0; // interval at the 1 % rank
    float RRMax = 0; // interval at the 99 % rank
    float MxRMn = 0; // RRMax / RRMin
    float MxDMn = 0; // RRMax − RRMin, 1 when that is 0
    float CV = 0;
    float IC = 0;
    float Mo = 0;  // centre of the fullest 50 ms histogram bin
    float AMo = 0; // share of intervals in that bin, %
    float IN = 0;
    float INMoMinus2SD = 0;
    float INMoPlus2SD = 0;
    float IVR = 0;
    float VPR = 0;
    float PAPR = 0;
    float RMSSD = 0;
    std::array<int, 28> HistogramCounts{}; // bin k: 300 + 50k ≤ x < 350 + 50k; 1700 in bin 27
    int Count = 0;                         // intervals kept after the rejections
};

} // namespace pulvex
