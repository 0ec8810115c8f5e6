#pragma once
// Pulse-wave detector for the finger oximeter's photoplethysmogram: a 4 Hz smoother, the
// rise of the smoothed signal over 0.12 s against the largest rise of the last 2 s, and the
// highest raw sample of the last 0.4 s as the pulse. Times in ms.
#include "acquisition/dsp/dspIIRFilter.h"

#include <cstdint>
#include <vector>

namespace pulvex {

struct TPPGFiderData {
    float V = 0;             // raw sample
    float VFiltered = 0;     // after the 4 Hz low-pass
    float Slope = 0;         // rise measure at this sample
    float Average = 0;       // threshold at this sample
    float MovingAverage = 0; // kept for the record layout; unused
    float T = 0;             // ms
};

class TPPGFinder {
public:
    explicit TPPGFinder(float AFrequency);

    // True when a pulse was found more than 300 ms after the previous one;
    // Buf(FoundPPGIndex) then holds its sample.
    bool Put(float PPGV, float PPGT);
    void Reset();

    const TPPGFiderData& Buf(int Index) const { return FBuf[static_cast<size_t>(Index)]; }
    const TPPGFiderData& FoundPulse() const { return Buf(FoundPPGIndex); }
    int BufLength() const { return FBufLength; }

    float Frequency = 0;
    float Slope = 0;
    float Threshold = 0;
    bool IsGreater = false;
    uint32_t SkipCnt = 0;
    int FoundPPGIndex = 0;
    float PrevPulseWaveTime = -1;
    int cSlopeOffset = 1;
    int cThreshOffset = 1;

private:
    int Ring(int64_t i) const
    {
        const int64_t r = i % FBufLength;
        return static_cast<int>(r < 0 ? r + FBufLength : r);
    }
    void PushSlope(float s);

    int FBufLength = 1;
    std::vector<TPPGFiderData> FBuf;
    int Head = 0;
    int Last = 0;
    uint64_t Cnt = 0; // 64 bits: wrapping would silence the detector for 2 s
    TdspIIRFilter LFFilter;

    // Running maximum of the ring's Slope values (monotonic queue of sample numbers): the same
    // value as scanning all entries, at constant cost per sample.
    std::vector<uint64_t> FMaxSeq;
    std::vector<float> FMaxVal;
    size_t FMaxFront = 0;
    size_t FMaxCount = 0;
};

} // namespace pulvex
