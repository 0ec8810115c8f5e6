#include "acquisition/dsp/PulseFinder2.h"

#include "acquisition/dsp/RateSizes.h"

#include <algorithm>

namespace pulvex {

TPulseFinder2::TPulseFinder2(float AFrequency)
    : Frequency(AFrequency), BufSize(SamplesFor(0.02, AFrequency)),
      Buf(static_cast<size_t>(BufSize), 0.0f), BufRawSize(SamplesFor(0.15, AFrequency)),
      BufRaw(static_cast<size_t>(BufRawSize))
{
    Reset();
}

void TPulseFinder2::Reset()
{
    R_Time = -1;
    Prev_R_Time = -1;
    SkipWhile_0 = true;
    LM = {};
    BufRawPos = 0;
    std::fill(BufRaw.begin(), BufRaw.end(), TPulseFinderData2{});
    BufPos = 0;
    std::fill(Buf.begin(), Buf.end(), 0.0f);
    BufThr1Pos = 0;
    BufThr1Cnt = 0;
    BufThr1Sum = 0;
    std::fill(std::begin(BufThr1), std::end(BufThr1), 0.0f);
    FHasDecayStart = false;
}

void TPulseFinder2::DecayThreshold(float T)
{
    // A time that runs backwards (a new recording fed without Reset) starts the count again.
    if (!FHasDecayStart || T < FDecayStart) {
        FHasDecayStart = true;
        FDecayStart = T;
        return;
    }
    while (T - FDecayStart >= ThresholdHoldTime) {
        if (Thr1 <= ThresholdFloor) {
            FDecayStart = T - (ThresholdHoldTime - ThresholdDecayStep);
            return;
        }
        // The peak memory shrinks with the threshold, or the next beat would restore it.
        const float f = std::max(0.5f, ThresholdFloor / Thr1);
        Thr1 *= f;
        BufThr1Sum *= f;
        for (float& v : BufThr1)
            v *= f;
        FDecayStart += ThresholdDecayStep;
    }
}

bool TPulseFinder2::Put(float V, float T, TPulseFinderCalcInfo2* /*CalcInfo*/)
{
    DecayThreshold(T);

    Buf[BufPos] = V;
    BufRaw[BufRawPos] = {V, T};
    BufRawPos = (BufRawPos + 1) % BufRawSize;

    // Squared difference between the current sample and the one BufSize - 1 places back.
    const float diff = Buf[(BufPos + 1) % BufSize] - V;
    const float a = diff * diff;
    BufPos = (BufPos + 1) % BufSize;

    if (SkipWhile_0) {
        if (a <= LM.V)
            LM = {a, T};
        else
            SkipWhile_0 = false; // rising again
        return false;
    }

    if (a >= LM.V)
        LM = {a, T};
    if (!(a < 0.5f * LM.V))
        return false;

    // The detection signal has fallen below half its peak: one decision per peak.
    bool accepted = false;
    if (LM.V > 0.5f * Thr1) {
        BufThr1Sum = BufThr1Sum - BufThr1[BufThr1Pos] + LM.V;
        BufThr1[BufThr1Pos] = LM.V;
        BufThr1Pos = (BufThr1Pos + 1) % BufThrSize;
        if (BufThr1Cnt < BufThrSize)
            ++BufThr1Cnt;
        Thr1 = BufThr1Sum / BufThr1Cnt;

        // The R peak is the first largest raw sample of the last 0.15 s above -1.
        R_Time = -1;
        R_Value = -1;
        for (const TPulseFinderData2& d : BufRaw) {
            if (d.V > R_Value) {
                R_Value = d.V;
                R_Time = d.T;
            }
        }
        if (Prev_R_Time == -1) {
            // The first beat since Reset only sets the reference for the first interval.
            if (R_Time != -1) {
                Prev_R_Time = R_Time;
                FDecayStart = T;
            }
        } else {
            RR_Value = R_Time - Prev_R_Time;
            if (R_Time != -1 && RR_Value > Min_RR_Time) {
                Prev_R_Time = R_Time;
                FDecayStart = T;
                accepted = true;
            }
        }
    }
    SkipWhile_0 = true;
    return accepted;
}

} // namespace pulvex
