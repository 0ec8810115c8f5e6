#pragma once
// One biofeedback training seance without widgets: up to six timed sessions, the
// start countdown, the RR threshold, the roses, the session files and the
// participant's chart and detector settings. Its window drives it with a 100 ms
// read tick, a 1 s countdown tick and the user's clicks, and shows its state.
#include "acquisition/dsp/dspIIRFilter.h"
#include "sessions/SessionController.h"
#include "sessions/TrainingSteps.h"

#include <QList>
#include <QString>

namespace pulvex {

class TTrainingController : public TSessionController {
public:
    static constexpr int SessionCount = TrainingSessionCount;
    // Session 1 takes its threshold from its own first seconds.
    static constexpr float FirstThresholdSeconds = 15;
    // Read ticks at or above the threshold per rose picture.
    static constexpr int TicksPerRose = TRoseGame::TicksPerRose;

    explicit TTrainingController(TTrainingEnvironment env);
    ~TTrainingController() override;

    void SetView(ITrainingView* view)
    {
        m_trainingView = view;
        SetSessionView(view);
    }
    // Number of rose pictures the window loaded.
    void SetRoseCount(int n) { m_roseCount = n; }
    int RoseCount() const { return m_roseCount; }

    // ---- seance ----
    // Deletes the seance's old .bfd files, creates and sets up the device of
    // DeviceKind, loads the settings, prepares session 1 and opens the device.
    // False (after the warning box, device freed) when the device does not open.
    bool Begin(const QString& ID, const QString& TimeLimit, float SesLevel);
    // Window closing: reading and countdown stop, the device closes, files close.
    void Close() override;
    // After the window closed: frees the device; true when session 1 was recorded.
    bool Finish() override;

    // ---- timer ticks and clicks ----
    void ReadTick() override;   // Timer1, every 100 ms
    void CountdownTick();       // Timer2, every second while IsCountingDown
    void StartClick() override; // sbStart
    // Either threshold line dragged to a new place (only while active).
    void ThresholdDragged(float ms);

    // ---- RR scale edits (the user's; each applies at once) ----
    void SetRRTime(float seconds);
    void SetRRMin(float ms);
    void SetRRMax(float ms);

    // ---- state the window shows ----
    bool IsCountingDown() const { return m_countdown.Running(); }
    int SessionNo() const { return m_sessionNo; }
    int MaxTime() const { return m_maxTime; }
    QString LengthText() const { return FormatMinSec(float(m_maxTime)); } // lTime2
    QString SessionCaption() const;
    QString StartButtonText() const { return m_startText; }
    bool StartButtonStops() const { return m_isRecorded; } // image 1

    float ThresholdRR() const { return m_thresholdRR; }
    bool ThresholdActive() const { return m_thresholdActive; } // lines shown, tab tsMedia
    float SmoothedRR() const { return m_lastR; }
    bool RoseGreen() const { return m_lastR >= m_thresholdRR; }
    int GameRoseIndex() const { return m_roses.RoseIndex(); }
    int GameFlowers() const { return m_roses.Flowers(); }
    int GameRRCounter() const { return m_roses.RRCounter(); }
    const QList<float>& SDRR() const { return m_sdrr; }

    float RRTime() const { return m_rrTime; }
    float RRMin() const { return m_rrMin; }
    float RRMax() const { return m_rrMax; }
    // The RR line's window in seconds.
    double RRAxisMin() const { return m_rrAxisMin; }
    double RRAxisMax() const { return m_rrAxisMin + m_sinterval2; }

private:
    void LoadMoreScaleSettings() override;
    void SaveMoreScaleSettings(IParticipantSettings& s) override;
    void ApplyScale() override;
    bool HasUsableRecording() const override { return m_firstSessionKept; }
    void NewSession(int sesNo);
    void ResetCharts();
    // False when the session's files could not be made.
    bool StartDataRecording(int sesNo);
    void StopDataRecording() { CloseSessionFiles(); }
    void CalcThreshold();
    void SetThresholdRR(float ms);
    void DeleteFilesByMask(const QString& folder, const QString& pattern);

    ISessionMessage* m_sesMessage = nullptr;
    ITrainingView* m_trainingView = nullptr;
    // dspIIRFilter1: smooths the held RR value once per sample; never reset here.
    TdspIIRFilter m_smoother;

    float m_level = 0;
    int m_maxTime = 0;
    int m_sessionNo = 1;
    // Session 1's signal file holds a record: the seance is worth keeping.
    bool m_firstSessionKept = false;
    TStartCountdown m_countdown;
    QString m_startText;

    float m_startTime = -2;
    float m_dispRR = 0;
    float m_lastR = 0; // smoothed RR of the last sample read, ms
    QList<float> m_sdrr;

    float m_thresholdRR = 0;
    bool m_thresholdActive = false;
    int m_roseCount = 0;
    TRoseGame m_roses;

    float m_rrTime = 30;
    float m_rrMin = 300;
    float m_rrMax = 1700;
    double m_sinterval2 = 30;
    double m_rrAxisMin = 0;
};

} // namespace pulvex
