#pragma once
// The steps every training seance takes, whatever its device: the start countdown,
// the sequence of sessions and their file names, the RR range around a threshold
// and the roses that grow while the rhythm stays above it.
#include <QString>

namespace pulvex {

inline constexpr int TrainingSessionCount = 6;

// The five seconds between the click and the recording.
class TStartCountdown {
public:
    void Start()
    {
        m_tag = 5;
        m_running = true;
    }
    void Stop() { m_running = false; }
    bool Running() const { return m_running; }
    // One second passed: the button's number, or true (and stopped) when the
    // recording begins now.
    bool Tick(QString& buttonText);

private:
    bool m_running = false;
    int m_tag = 0;
};

// The files of session n are named behind this prefix ("" for session 1, "n_" after).
QString SessionFilePrefix(int sesNo);

// The RR axis around a threshold in ms: half to one and a half of it, within 300..1700.
struct TRRRange {
    float Min;
    float Max;
};
TRRRange ThresholdRRRange(double thresholdMs);

// The rose that opens one picture per TicksPerRose read ticks at or above the
// threshold; a full rose is one more flower.
class TRoseGame {
public:
    static constexpr int TicksPerRose = 10;
    void NewSession()
    {
        m_roseIndex = 0;
        m_rrCounter = 0;
    }
    void NewSeance()
    {
        NewSession();
        m_flowers = 0;
    }
    // One read tick of a recorded session with the threshold in force; true when
    // the picture or the flower count moved on.
    bool Tick(bool aboveThreshold, int roseCount);
    int RoseIndex() const { return m_roseIndex; }
    int RRCounter() const { return m_rrCounter; }
    int Flowers() const { return m_flowers; }

private:
    int m_roseIndex = 0;
    int m_rrCounter = 0;
    int m_flowers = 0;
};

} // namespace pulvex
