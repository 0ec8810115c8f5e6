#pragma once
// A finger pulse wave (photoplethysmogram) as a 12-bit oximeter sees it: a steep systolic
// rise, a slower fall with a dicrotic wave, breathing on the baseline and a little noise.
// Beat-to-beat intervals vary naturally: respiratory sinus arrhythmia (0.25 Hz), a slow
// 0.1 Hz wave and a random part, all scaled by the variability. Everything follows from
// the seed, so the beat times of a stream can be known in advance.

#include <cstdint>
#include <deque>
#include <vector>

namespace d2xx {

class TPulseWaveModel {
public:
    TPulseWaveModel(double heartRate, double variability, std::uint32_t seed, int frameRate);

    // The sample of the next frame (frame 0 first), 0 to 4095.
    int NextSample();

    // Times (s from frame 0) of the systolic peaks that fall within the first `seconds`.
    std::vector<double> BeatTimes(double seconds) const;

    // Delay from a beat's onset to its systolic peak, s.
    double PeakDelay() const { return FPeakDelay; }

private:
    class TBeatClock {
    public:
        TBeatClock(double heartRate, double variability, std::uint32_t seed);
        double NextOnset();

    private:
        double FMeanInterval;
        double FVariability;
        std::uint64_t FState;
        double FOnset;
        double FPhase;
    };

    static double Shape(double tau);

    double FHeartRate;
    double FVariability;
    std::uint32_t FSeed;
    int FFrameRate;
    double FPeakDelay = 0;
    TBeatClock FClock;
    std::deque<double> FOnsets; // beats still shaping the wave, oldest first
    double FNextOnset;
    std::int64_t FFrame = 0;
    std::uint64_t FNoise;
};

// Beat times of the pulse wave a simulator with this heart rate, variability and seed
// streams on channel 1 (s from the device's frame 0).
std::vector<double> SimulatedBeatTimes(double heartRate, double variability, std::uint32_t seed,
                                       double seconds);

} // namespace d2xx
