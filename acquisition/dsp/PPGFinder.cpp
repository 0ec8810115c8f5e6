#include "acquisition/dsp/PPGFinder.h"

#include "acquisition/dsp/RateSizes.h"

#include <algorithm>
#include <cmath>

namespace pulvex {

TPPGFinder::TPPGFinder(float AFrequency)
    : Frequency(AFrequency), cSlopeOffset(SamplesFor(0.12, AFrequency)),
      cThreshOffset(SamplesFor(0.2, AFrequency)), FBufLength(SamplesFor(2.0, AFrequency)),
      FBuf(static_cast<size_t>(FBufLength)), FMaxSeq(static_cast<size_t>(FBufLength)),
      FMaxVal(static_cast<size_t>(FBufLength))
{
    LFFilter.SetOrder(2);
    LFFilter.SetKind(TdspIIRFilterKind::fkButterworth);
    LFFilter.SetResponse(TdspIIRFilterResponse::ftLowpass);
    LFFilter.SetSampleRate(AFrequency);
    LFFilter.SetFrequency1(4);
    Reset();
}

void TPPGFinder::Reset()
{
    Cnt = 0;
    SkipCnt = 0;
    Head = 0;
    Last = 0;
    Slope = 0;
    IsGreater = false;
    PrevPulseWaveTime = -1;
    std::fill(FBuf.begin(), FBuf.end(), TPPGFiderData{});
    LFFilter.Reset();
    FMaxFront = 0;
    FMaxCount = 0;
}

void TPPGFinder::PushSlope(float s)
{
    // Cnt numbers the sample just stored; entries older than the ring fall out at the front.
    const size_t cap = FMaxSeq.size();
    while (FMaxCount > 0 && FMaxSeq[FMaxFront] + static_cast<uint64_t>(FBufLength) <= Cnt) {
        FMaxFront = (FMaxFront + 1) % cap;
        --FMaxCount;
    }
    if (std::isnan(s)) // a scan with ">" never picks a NaN
        return;
    while (FMaxCount > 0 && FMaxVal[(FMaxFront + FMaxCount - 1) % cap] <= s)
        --FMaxCount;
    const size_t back = (FMaxFront + FMaxCount) % cap;
    FMaxSeq[back] = Cnt;
    FMaxVal[back] = s;
    ++FMaxCount;
}

bool TPPGFinder::Put(float PPGV, float PPGT)
{
    ++Cnt;

    // Total rise of the smoothed signal over the last cSlopeOffset + 1 stored samples, oldest
    // first (the same order of additions as always, so the same rounding).
    int k = Ring(int64_t(Last) - cSlopeOffset);
    float prev = FBuf[static_cast<size_t>(k)].VFiltered;
    float sum = 0;
    for (int j = cSlopeOffset - 1; j >= 0; --j) {
        if (++k == FBufLength)
            k = 0;
        const float v = FBuf[static_cast<size_t>(k)].VFiltered;
        const float d = v - prev;
        if (d > 0)
            sum += d;
        prev = v;
    }
    Slope = sum;

    TPPGFiderData& e = FBuf[static_cast<size_t>(Head)];
    e.V = PPGV;
    e.VFiltered = static_cast<float>(LFFilter.Filter(PPGV));
    e.Slope = Slope;
    e.T = PPGT;

    // Largest rise in the ring (never below 0: unwritten entries hold 0).
    PushSlope(Slope);
    Threshold = FMaxCount > 0 ? std::max(FMaxVal[FMaxFront], 0.0f) : 0.0f;
    e.Average = Threshold;

    Last = Head;
    Head = (Head + 1) % FBufLength;

    if (Cnt < static_cast<uint64_t>(FBufLength))
        return false;
    if (SkipCnt > 0) {
        --SkipCnt;
        return false;
    }
    if (Cnt == static_cast<uint64_t>(FBufLength))
        return false;

    Slope = FBuf[static_cast<size_t>(Last)].Slope;
    Threshold = FBuf[static_cast<size_t>(Last)].Average;

    if (!IsGreater) {
        IsGreater = Slope > 10 && Slope > 0.5 * Threshold;
        return false;
    }
    if (!(Slope < 0.3 * Threshold))
        return false;

    // The rise has faded: the pulse is the highest raw sample of the last 0.4 s, the newest of
    // equal ones.
    IsGreater = false;
    float best = -2147483648.0f;
    for (int i = 0; i <= 2 * cThreshOffset; ++i) {
        const int k = Ring(int64_t(Last) - i);
        if (FBuf[static_cast<size_t>(k)].V > best) {
            FoundPPGIndex = k;
            best = FBuf[static_cast<size_t>(k)].V;
        }
    }
    const float t = FBuf[static_cast<size_t>(FoundPPGIndex)].T;
    const bool found = PrevPulseWaveTime != -1 && t - PrevPulseWaveTime > 300;
    PrevPulseWaveTime = t;
    if (found)
        SkipCnt = static_cast<uint32_t>(SamplesFor(0.3, Frequency));
    return found;
}

} // namespace pulvex
