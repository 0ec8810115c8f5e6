#pragma once
// Threshold R-peak detector (manual mode): the user sets the slope threshold and the
// refractory time. Times and intervals in milliseconds.
#include <cstdint>
#include <vector>

namespace pulvex {

struct TECGData {
    float V = 0; // sample value
    float T = 0; // its time, ms
};

class TPulseFinder {
public:
    // BufLength in seconds: the span searched for the peak's top.
    TPulseFinder(float AFennickFrequency, float BufLength);

    void Setup(float AFennickFrequency, float BufLength);
    // True when a peak was found that has a previous peak since Reset; PulseTime, PulseValue
    // and ECGValue then describe it.
    bool Put(float V, float T);
    void Reset();

    int BufLen() const { return FBufLen; }
    float FennickFrequency() const { return FFennickFrequency; }

    // Outputs.
    float PulseTime = 0;  // time of the last peak, ms
    float PulseValue = 0; // RR interval ending at it, ms
    float ECGValue = -1;  // its amplitude; -1 after a Put that found nothing
    bool CanRecord = false;
    // Settings.
    float ECGThreshold = 50; // compared with the slope measure
    float ECGSkipTime = 400; // refractory time, ms

private:
    float FFennickFrequency = 0;
    int FBufLen = 1; // each detector owns its length; its buffer is sized by it
    std::vector<TECGData> FBuf;
    int64_t FCnt = 0; // 64 bits: a month-long run must not overflow
    int FHead = 0;
    int FLast = 0;
    std::vector<float> FSlopeBuf;
    int FSlopeBufLen = 1;
    float FBufSum = 0;
    bool FIsSlopeRaised = false;
    bool FIsFound = false;
    float FLastTime = -1;
};

} // namespace pulvex
