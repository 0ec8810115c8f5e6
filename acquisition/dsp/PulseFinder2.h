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

    // While no beat is accepted the threshold halves every second once this much time has
    // passed, so one huge artefact cannot silence the detector for good.
    static constexpr float ThresholdHoldTime = 2000;
    static constexpr float ThresholdDecayStep = 1000;
    // Never decays below the start value, so silence makes it no keener than a new detector.
    static constexpr float ThresholdFloor = 1;

private:
    void DecayThreshold(float T);

    int BufSize = 1;
    std::vector<float> Buf;
    int BufPos = 0;
    int BufRawSize = 1;
    std::vector<TPulseFinderData2> BufRaw;
    int BufRawPos = 0;
    bool SkipWhile_0 = true;
    TPulseFinderData2 LM;
    static constexpr int BufThrSize = 4;
    float BufThr1[BufThrSize] = {};
    int BufThr1Pos = 0;
    int BufThr1Cnt = 0;
    float BufThr1Sum = 0;
    bool FHasDecayStart = false;
    float FDecayStart = 0; // time the silence is measured from
};

} // namespace pulvex
