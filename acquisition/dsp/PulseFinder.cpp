#include "acquisition/dsp/PulseFinder.h"

#include "acquisition/dsp/RateSizes.h"

#include <algorithm>

namespace pulvex {

TPulseFinder::TPulseFinder(float AFennickFrequency, float BufLength)
{
    Setup(AFennickFrequency, BufLength);
}

void TPulseFinder::Setup(float AFennickFrequency, float BufLength)
{
    FFennickFrequency = AFennickFrequency;
    FBufLen = SamplesFor(static_cast<double>(AFennickFrequency) * BufLength, 1.0);
    FBuf.assign(FBufLen, TECGData{});
    FLast = 0; // an old ring position may lie beyond a shorter buffer
    FSlopeBufLen = SamplesFor(0.02, AFennickFrequency);
    FSlopeBuf.assign(FSlopeBufLen, 0.0f);
    Reset();
}

void TPulseFinder::Reset()
{
    PulseTime = 0;
    PulseValue = 0;
    ECGValue = -1;
    FCnt = 0;
    FHead = 0;
    FIsFound = false;
    FLastTime = -1;
    std::fill(FBuf.begin(), FBuf.end(), TECGData{});
    FIsSlopeRaised = false;
    FBufSum = 0;
    std::fill(FSlopeBuf.begin(), FSlopeBuf.end(), 0.0f);
}

bool TPulseFinder::Put(float V, float T)
{
    // Until the ring has filled once every sample lands in entry 0.
    ++FCnt;
    FHead = FCnt < FBufLen ? 0 : FLast;
    FLast = (FLast + 1) % FBufLen;
    FBuf[FHead] = {V, T};

    // Slope window: each entry holds its clipped difference, and the next visit subtracts that
    // stored difference, not an older sample.
    const int k = static_cast<int>(FCnt % FSlopeBufLen);
    float d = V - FSlopeBuf[k];
    if (d < 0)
        d = 0;
    FBufSum = FBufSum + d - FSlopeBuf[k];
    FSlopeBuf[k] = d;
    const float m = FBufSum / FSlopeBufLen;

    ECGValue = -1;
    bool result = false;
    if (FIsFound) {
        if (T - PulseTime > ECGSkipTime)
            FIsFound = false;
    } else if (FIsSlopeRaised) {
        if (m < 0.7 * ECGThreshold) {
            FIsSlopeRaised = false;
            const auto top =
                std::max_element(FBuf.begin(), FBuf.end(),
                                 [](const TECGData& a, const TECGData& b) { return a.V < b.V; });
            FIsFound = true;
            // The first peak since Reset only sets the reference: an interval needs two peaks,
            // and the refractory time counts from the peak itself.
            PulseTime = top->T;
            if (FLastTime != -1) {
                ECGValue = top->V;
                PulseValue = PulseTime - FLastTime;
                result = true;
            }
            FLastTime = PulseTime;
        }
    } else {
        FIsSlopeRaised = m > ECGThreshold;
    }
    CanRecord = result;
    return result;
}

} // namespace pulvex
