#pragma once
// Synthetic ECG and PPG with known beat times, for the detectors' tests and the benchmark.
#include <vector>

namespace pulvex::test {

struct EcgOptions {
    double rWaveUv = 1200; // R amplitude, µV; the other waves scale with it
    double offsetUv = 0;   // added to every sample
    double baselineWanderUv = 0;
    double baselineWanderHz = 0.3;
    double mainsUv = 0;
    double mainsHz = 50;
    double noiseUv = 0; // uniform noise, peak
    bool inverted = false;
    double artefactTime = -1; // s; a single 20 ms spike when >= 0
    double artefactUv = 0;
    unsigned seed = 1;
    // Per beat (by position in beatTimes): the QRS width of a wide ventricular complex, s
    // (about 0.12 to 0.16), or 0 for a normal beat. A ventricular complex has no P wave, a
    // broad low-slope R and S and a T wave of the opposite direction.
    std::vector<double> ventricularWidth;
};

// beatTimes: R-peak times in seconds.
std::vector<float> SyntheticEcg(double rate, double seconds, const std::vector<double>& beatTimes,
                                const EcgOptions& options = {});

// Beat times with the given RR intervals (s), cycling through them from `first`.
std::vector<double> BeatTimes(double first, double seconds, const std::vector<double>& rr);

struct PpgOptions {
    double baseline = 2000; // raw 12-bit oximeter units
    double amplitude = 400;
    double riseWidth = 0.06; // s, the systolic wave's rise and fall (standard deviations)
    double fallWidth = 0.12;
    double dicrotic = 0.15; // height of the dicrotic wave, relative
    double peakMark = 0;    // added to the peak's own sample, so it is the highest one
    double noise = 0;
    unsigned seed = 1;
};

// Pulse waves whose systolic peaks lie at peakTimes (s), with a dicrotic wave after each.
std::vector<float> SyntheticPpg(double rate, double seconds, const std::vector<double>& peakTimes,
                                const PpgOptions& options = {});

} // namespace pulvex::test
