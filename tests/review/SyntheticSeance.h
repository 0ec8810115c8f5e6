#pragma once
// Synthetic seance files with known beats: an ECG whose R peaks sit exactly at
// the given times, and the RR file of those beats. Files are written in large
// blocks so a day-long recording is made in seconds.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace reviewtest {

// Beat times in ms: a mean interval swinging with breathing.
inline std::vector<double> MakeBeats(double durationS, double meanMs = 800, double swingMs = 40)
{
    std::vector<double> beats;
    double t = 400;
    for (int k = 0; t < durationS * 1000 - 300; ++k) {
        beats.push_back(t);
        t += meanMs + swingMs * std::sin(k * 2 * M_PI / 12);
    }
    return beats;
}

inline QByteArray BFDHeader(const QByteArray& patient)
{
    return "ECG DATA FILE\r\nVersion=1.01\r\nPatient=" + patient + "\r\n<DATA>" +
           QByteArray(1, '\0');
}

// One ECG-like wave around a beat: P, Q, R, S and T waves, µV.
inline double BeatWave(double dt)
{
    auto g = [](double x, double w) { return std::exp(-(x * x) / (w * w)); };
    return 700 * g(dt, 0.010) - 120 * g(dt + 0.028, 0.009) - 200 * g(dt - 0.03, 0.011) +
           90 * g(dt + 0.17, 0.035) + 200 * g(dt - 0.28, 0.055);
}

// A lead where the T wave stands taller than a small R wave.
inline double TallTWave(double dt)
{
    auto g = [](double x, double w) { return std::exp(-(x * x) / (w * w)); };
    return 300 * g(dt, 0.010) - 60 * g(dt - 0.03, 0.011) + 450 * g(dt - 0.28, 0.055);
}

// ECG records at rateHz for durationS seconds; false when the file cannot be written.
inline bool WriteECG(const QString& fileName, double durationS, double rateHz,
                     const std::vector<double>& beatsMs, const QByteArray& patient = "Ivanov",
                     double (*beatWave)(double) = BeatWave)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(BFDHeader(patient));
    const size_t count = size_t(durationS * rateHz);
    // The wave sampled every 50 µs: a day of samples must not cost a day of exp().
    constexpr double kStep = 0.00005, kReach = 0.6;
    std::vector<float> wave(size_t(std::lround(2 * kReach / kStep)) + 1);
    for (size_t k = 0; k < wave.size(); ++k)
        wave[k] = float(beatWave(k * kStep - kReach));
    auto waveAt = [&](double dt) {
        return std::fabs(dt) >= kReach
                   ? 0.0
                   : double(wave[std::min(wave.size() - 1,
                                          size_t(std::lround((dt + kReach) / kStep)))]);
    };
    std::vector<float> block;
    block.reserve(1 << 18);
    size_t next = 0; // first beat after t
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rateHz;
        while (next < beatsMs.size() && beatsMs[next] / 1000 <= t)
            ++next;
        double v = 12 * std::sin(t * 2 * M_PI * 0.25); // slow baseline wander
        if (next > 0)
            v += waveAt(t - beatsMs[next - 1] / 1000);
        if (next < beatsMs.size())
            v += waveAt(t - beatsMs[next] / 1000);
        block.push_back(float(t));
        block.push_back(float(v));
        if (block.size() >= (1 << 18) || i + 1 == count) {
            const qint64 bytes = qint64(block.size() * sizeof(float));
            if (f.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes)
                return false;
            block.clear();
        }
    }
    return f.flush();
}

// The RR file as the session windows write it: time in s, interval in s.
inline bool WriteRR(const QString& fileName, const std::vector<double>& beatsMs,
                    const QByteArray& patient = "Ivanov")
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray data = BFDHeader(patient);
    for (size_t i = 0; i < beatsMs.size(); ++i) {
        const float rec[2] = {
            float(beatsMs[i] / 1000),
            float(i + 1 < beatsMs.size() ? (beatsMs[i + 1] - beatsMs[i]) / 1000 : 0)};
        data.append(reinterpret_cast<const char*>(rec), sizeof rec);
    }
    return f.write(data) == data.size();
}

} // namespace reviewtest
