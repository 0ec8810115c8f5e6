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
    FWritten = 0;
    BufThr1Pos = 0;
    BufThr1Cnt = 0;
    BufThr1Sum = 0;
    std::fill(std::begin(BufThr1), std::end(BufThr1), 0.0f);
    FSwingSum = 0;
    std::fill(std::begin(FSwing), std::end(FSwing), 0.0f);
    FRefPeak = 0;
    FHasCandidate = false;
    FCandidatePeak = 0;
    FHasDecayStart = false;
    FDecayFloor = ThresholdStart;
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
        if (Thr1 <= FDecayFloor) {
            FDecayStart = T - (ThresholdHoldTime - ThresholdDecayStep);
            return;
        }
        // The peak memory shrinks with the threshold, or the next beat would restore it.
        const float f = std::max(0.5f, FDecayFloor / Thr1);
        Thr1 *= f;
        BufThr1Sum *= f;
        for (float& v : BufThr1)
            v *= f;
        FDecayStart += ThresholdDecayStep;
    }
}

void TPulseFinder2::RememberPeak(float peak, float swing)
{
    BufThr1Sum = BufThr1Sum - BufThr1[BufThr1Pos] + peak;
    BufThr1[BufThr1Pos] = peak;
    FSwingSum = FSwingSum - FSwing[BufThr1Pos] + swing;
    FSwing[BufThr1Pos] = swing;
    BufThr1Pos = (BufThr1Pos + 1) % BufThrSize;
    if (BufThr1Cnt < BufThrSize)
        ++BufThr1Cnt;
    Thr1 = BufThr1Sum / BufThr1Cnt;
}

bool TPulseFinder2::Decide(float T)
{
    const float peak = LM.V;
    if (LM.T - FFirstTime < SettleTime || !(peak > WideSearchFactor * Thr1))
        return false;

    // The R peak is the first largest raw sample of the last 0.15 s above -1; samples not
    // written since Reset, or written while the filters settled, are no candidates.
    TPulseFinderData2 r{-1, -1}; // (value, time)
    float lowest = 0;
    bool any = false;
    const int written = std::min(FWritten, BufRawSize);
    for (int i = 0; i < written; ++i) {
        const TPulseFinderData2& d = BufRaw[static_cast<size_t>(i)];
        if (d.T - FFirstTime < SettleTime)
            continue;
        if (d.V > r.V)
            r = d;
        if (!any || d.V < lowest)
            lowest = d.V;
        any = true;
    }
    const float swing = r.V - lowest;

    if (peak > SearchFactor * Thr1) {
        RememberPeak(peak, swing);
    } else {
        // A wide beat counts only as a whole new beat: the slow flanks of the complex just
        // taken would otherwise pull the threshold down to the noise.
        const bool wide = Prev_R_Time != -1 && r.T != -1 && r.T - Prev_R_Time > Min_RR_Time &&
                          BufThr1Cnt > 0 &&
                          swing >= WideSwingShare * FSwingSum / static_cast<float>(BufThr1Cnt);
        if (!wide)
            return false;
    }
    R_Time = r.T;
    R_Value = r.V;
    if (R_Time == -1)
        return false;

    const auto startSilence = [&] {
        FDecayStart = T;
        if (BufThr1Cnt > 0)
            FDecayFloor = ThresholdFloorShare * *std::min_element(BufThr1, BufThr1 + BufThr1Cnt);
    };
    if (FHasCandidate) {
        if (R_Time - FCandidate.T <= Min_RR_Time) {
            if (peak > FCandidatePeak) {
                FCandidate = r;
                FCandidatePeak = peak;
                startSilence();
            }
            return false;
        }
        // Put confirms the candidate earlier unless this beat's R lies at the current sample.
        TakeReference();
        R_Time = r.T;
        R_Value = r.V;
    }
    if (Prev_R_Time == -1 || (FRefPeak > 0 && peak > 2 * FRefPeak)) {
        // The first beat since Reset only sets the reference for the first interval; a far
        // stronger one before any interval shows the reference was a wiggle ahead of the
        // first real beat.
        FHasCandidate = true;
        FCandidate = r;
        FCandidatePeak = peak;
        startSilence();
        return false;
    }
    RR_Value = R_Time - Prev_R_Time;
    if (RR_Value <= Min_RR_Time)
        return false;
    Prev_R_Time = R_Time;
    FRefPeak = 0;
    startSilence();
    return true;
}

void TPulseFinder2::TakeReference()
{
    // Published with its R peak, as a caller that keeps the reference beat reads them.
    FHasCandidate = false;
    Prev_R_Time = R_Time = FCandidate.T;
    R_Value = FCandidate.V;
    FRefPeak = FCandidatePeak;
}

bool TPulseFinder2::Put(float V, float T, TPulseFinderCalcInfo2* /*CalcInfo*/)
{
    if (FWritten == 0)
        FFirstTime = T;
    DecayThreshold(T);
    if (FHasCandidate && T - FCandidate.T > Min_RR_Time)
        TakeReference();

    Buf[BufPos] = V;
    BufRaw[BufRawPos] = {V, T};
    BufRawPos = (BufRawPos + 1) % BufRawSize;
    if (FWritten < std::max(BufSize, BufRawSize))
        ++FWritten;

    // Squared difference between the current sample and the one BufSize - 1 places back,
    // once that one was written since Reset.
    float a = 0;
    if (FWritten >= BufSize) {
        const float diff = Buf[(BufPos + 1) % BufSize] - V;
        a = diff * diff;
    }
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
    const bool accepted = Decide(T);
    SkipWhile_0 = true;
    return accepted;
}

} // namespace pulvex
