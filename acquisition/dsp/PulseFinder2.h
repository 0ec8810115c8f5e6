#pragma once
// Adaptive R-peak detector (automatic mode): squared 20 ms difference of the ECG, a valley and
// peak search on it, and a threshold that follows the last four beat peaks. Times in ms.
#include <vector>

namespace pulvex {

struct TPulseFinderData2 {
    float V = 0;
    float T = 0;
};

// Inner values of one Put, for a caller that wants to draw them; Put never writes it.
struct TPulseFinderCalcInfo2 {
    float V_Diff = 0;
    float V_Diff_Filtered = 0;
    float V_Threshold = 0;
};

class TPulseFinder2 {
public:
    explicit TPulseFinder2(float AFrequency);

    // True when a beat was accepted; RR_Value, R_Time and R_Value then describe it.
    bool Put(float V, float T, TPulseFinderCalcInfo2* CalcInfo = nullptr);
    // Starts the search over; the adapted threshold Thr1 is kept.
    void Reset();

    // Outputs.
    float RR_Value = 0; // ms
    float R_Time = -1;  // ms, -1 when none
    float R_Value = 0;
    float Prev_R_Time = -1; // last accepted peak, -1 when none since Reset
    float Min_RR_Time = 300;
    float Frequency = 0;
    float Thr1 = 1; // adaptive threshold on the detection signal

    // The device's filters start from rest, so their first ~100 ms answer the signal's
    // offset with a step as steep as a QRS: peaks of the detection signal before this time
    // after the first sample since Reset are no beats and teach the threshold nothing, and
    // the step's samples are never taken for an R peak.
    static constexpr float SettleTime = 150;
    // A peak above this share of the threshold is a beat.
    static constexpr float SearchFactor = 0.5f;
    // A wide ventricular complex rises slowly: its detection peak is a fifth to a tenth of a
    // normal beat's. A peak above WideSearchFactor of the threshold, more than Min_RR_Time after
    // the last beat, is still a beat when the ECG swings over the last 0.15 s at least
    // WideSwingShare of the recent beats' swing: a ventricular beat swings as far as a normal
    // one, noise and T waves far less (a T wave as tall as the QRS peaking after 300 ms would
    // pass).
    static constexpr float WideSearchFactor = 0.04f;
    static constexpr float WideSwingShare = 0.75f;
    // While no beat is accepted the threshold halves every second once this much time has
    // passed, so one huge artefact cannot silence the detector for good.
    static constexpr float ThresholdHoldTime = 2000;
    static constexpr float ThresholdDecayStep = 1000;
    // The decay stops at this share of the smallest beat peak held when the silence began,
    // so noise of lost electrodes never becomes beats; without held peaks (just after Reset)
    // it stops at the start value, so a recording after a far stronger one is still found.
    static constexpr float ThresholdFloorShare = 0.25f;
    static constexpr float ThresholdStart = 1;

private:
    void DecayThreshold(float T);
    bool Decide(float T);
    void RememberPeak(float peak, float swing);
    void TakeReference();

    int BufSize = 1;
    std::vector<float> Buf;
    int BufPos = 0;
    int BufRawSize = 1;
    std::vector<TPulseFinderData2> BufRaw;
    int BufRawPos = 0;
    int FWritten = 0; // samples since Reset, counted up to the larger ring
    bool SkipWhile_0 = true;
    TPulseFinderData2 LM;
    static constexpr int BufThrSize = 4;
    float BufThr1[BufThrSize] = {};
    float FSwing[BufThrSize] = {}; // the ECG's swing around each held beat
    int BufThr1Pos = 0;
    int BufThr1Cnt = 0;
    float BufThr1Sum = 0;
    float FSwingSum = 0;
    float FFirstTime = 0; // of the first sample since Reset
    // Until an interval is reported, the reference beat may prove to be a wiggle before the
    // first real beat; its detection peak tells.
    float FRefPeak = 0;
    // Before the first interval a beat is only a candidate for the reference until Min_RR_Time
    // has passed after it: a stronger peak within that time (the QRS after a P wave or after
    // the filters' settling) takes its place.
    bool FHasCandidate = false;
    TPulseFinderData2 FCandidate; // its R peak (value, time)
    float FCandidatePeak = 0;
    bool FHasDecayStart = false;
    float FDecayStart = 0; // time the silence is measured from
    float FDecayFloor = ThresholdStart;
};

} // namespace pulvex
