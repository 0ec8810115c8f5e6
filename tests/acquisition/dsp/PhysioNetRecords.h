#pragma once
// Small readers for the PhysioNet recordings used as outside checks.
#include <cstdint>
#include <string>
#include <vector>

namespace pulvex::test {

std::string PhysioNetDir();

// Format 212: pairs of 12-bit two's-complement samples in 3 bytes, signals interleaved.
// Returns false when the file cannot be read.
bool ReadFormat212(const std::string& path, int signals, std::vector<std::vector<int>>& out);

// MIT annotation file: sample numbers of the beat annotations.
bool ReadBeatAnnotations(const std::string& path, std::vector<int64_t>& beats);

// Format 16 after a byte header: little-endian int16, signals interleaved.
bool ReadFormat16(const std::string& path, int headerBytes, int signals,
                  std::vector<std::vector<int>>& out);

// Beat-by-beat match within a tolerance (same units as the times).
struct MatchScore {
    int truePositives = 0;
    int falseNegatives = 0;
    int falsePositives = 0;
    double Sensitivity() const;
    double PositivePredictivity() const;
};
MatchScore MatchBeats(const std::vector<double>& reference, const std::vector<double>& detected,
                      double tolerance);

// Linear interpolation from one rate to another.
std::vector<float> Resample(const std::vector<float>& x, double fromRate, double toRate);

} // namespace pulvex::test
