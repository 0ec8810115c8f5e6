#pragma once
// The six-session biofeedback training for the RR-only device, without widgets:
// sessions are counted in beats, the feedback is the latest interval as
// delivered, and only RR files are written.
#include "sessions/MiniSessionController.h"
#include "sessions/TrainingSteps.h"

#include <QList>

namespace pulvex {

class TTrainingMiniController : public TMiniSessionController {
public:
    static constexpr int RecentBars = 20;
    // Session 1 takes its threshold from its own first beats.
    static constexpr int FirstThresholdBeats = 20;
    static constexpr float Level = 0.75f;

    explicit TTrainingMiniController(TMiniSessionEnvironment env);

    void SetRoseCount(int n) { m_roseCount = n; }

    // Deletes the seance's old .bfd files, prepares session 1 and opens the device.
    // False (after the warning box) when it does not open.
    bool Begin(const QString& ID);
    void Close() override;
    // After the window closed: frees the device; whether ID + "RR.bfd" exists.
    bool Finish() override;

    void ReadTick() override;
    void CountdownTick(); // Timer2, every second while IsCountingDown
    void StartClick() override;
    // Either threshold line dragged (only while active).
    void ThresholdDragged(float ms);

    // ---- state the window shows ----
    bool IsCountingDown() const { return m_countdown.Running(); }
    int SessionNo() const { return m_sessionNo; }
    QString SessionCaption() const { return FormatSessionCaption(m_sessionNo); }
    QString StartButtonText() const { return m_startText; }
    float ThresholdRR() const { return m_thresholdRR; }
    bool ThresholdActive() const { return m_thresholdActive; }
    float DispRR() const { return m_dispRR; }
    bool RoseGreen() const { return m_dispRR >= m_thresholdRR; }
    int GameRoseIndex() const { return m_roses.RoseIndex(); }
    int GameFlowers() const { return m_roses.Flowers(); }
    const QList<float>& SDRR() const { return m_sdrr; }
    int RR_Num2() const { return m_rrNum2; }

private:
    void NewSession(int sesNo);
    void ClearGraph2();
    void CalcThreshold();
    // The five steps of one beat; false when its record could not be written.
    bool CheckSessionStart(float pulseTime);
    bool RecordBeat(float pulseValue, float pulseTime);
    void AddRecentBar(float ms);

    TStartCountdown m_countdown;
    TRoseGame m_roses;
    QString m_startText;
    int m_sessionNo = 1;
    float m_startTime = -2;
    float m_dispRR = 0;
    float m_thresholdRR = 0;
    bool m_thresholdActive = false;
    int m_roseCount = 0;
    int m_rrNum2 = 0;
    QList<float> m_sdrr;
};

} // namespace pulvex
