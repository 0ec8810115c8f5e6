#pragma once
// One biofeedback training seance without widgets: up to six timed sessions, the
// start countdown, the RR threshold, the roses, the session files and the
// participant's chart and detector settings. Its window drives it with a 100 ms
// read tick, a 1 s countdown tick and the user's clicks, and shows its state.
#include "acquisition/dsp/dspIIRFilter.h"
#include "sessions/TrainingCommon.h"
#include "sessions/TrainingPorts.h"

#include <QList>
#include <QString>

#include <memory>

namespace pulvex {

class TTrainingController {
public:
    static constexpr int SessionCount = 6;
    // Session 1 takes its threshold from its own first seconds.
    static constexpr float FirstThresholdSeconds = 15;
    // Read ticks at or above the threshold per rose picture.
    static constexpr int TicksPerRose = 10;

    explicit TTrainingController(TTrainingEnvironment env);
    ~TTrainingController();
    TTrainingController(const TTrainingController&) = delete;
    TTrainingController& operator=(const TTrainingController&) = delete;

    void SetView(ITrainingView* view) { m_view = view; }
    // Number of rose pictures the window loaded.
    void SetRoseCount(int n) { m_roseCount = n; }
    int RoseCount() const { return m_roseCount; }

    // ---- seance ----
    // Deletes the seance's old .bfd files, creates and sets up the device of
    // DeviceKind, loads the settings, prepares session 1 and opens the device.
    // False (after the warning box, device freed) when the device does not open.
    bool Begin(const QString& ID, const QString& TimeLimit, float SesLevel);
    // Window closing: reading and countdown stop, the device closes, files close.
    void Close();
    // After the window closed: frees the device; true when session 1 was recorded.
    bool Finish();

    // ---- timer ticks and clicks ----
    void ReadTick();      // Timer1, every 100 ms
    void CountdownTick(); // Timer2, every second while IsCountingDown
    void StartClick();    // sbStart
    // Either threshold line dragged to a new place (only while active).
    void ThresholdDragged(float ms);
    void SaveSettings();

    // ---- scale and detector edits (the user's; each applies at once) ----
    void SetScaleMin(float v);
    void SetScaleMax(float v);
    void SetScaleInterval(float seconds);
    void SetRRTime(float seconds);
    void SetRRMin(float ms);
    void SetRRMax(float ms);
    void SetAlgorithm(bool manual, float thresholdUV, float skipMs);
    void SetInvert(bool invert);
    void SetPlayBeep(bool on) { m_playBeep = on; }

    // ---- state the window shows ----
    bool IsReading() const { return m_reading; }
    bool IsCountingDown() const { return m_countingDown; }
    bool IsRecorded() const { return m_isRecorded; }
    int SessionNo() const { return m_sessionNo; }
    int MaxTime() const { return m_maxTime; }
    int Progress() const { return m_progress; }
    QString ElapsedText() const { return FormatMinSec(float(m_progress)); } // lTime1
    QString LengthText() const { return FormatMinSec(float(m_maxTime)); }   // lTime2
    QString SessionCaption() const;
    QString StartButtonText() const { return m_startText; }
    bool StartButtonStops() const { return m_isRecorded; } // image 1
    QString Chart1Title() const;                           // msgChart1Title + last RR
    void SetChart1TitleText(const QString& msg) { m_msgChart1Title = msg; }

    float ThresholdRR() const { return m_thresholdRR; }
    bool ThresholdActive() const { return m_thresholdActive; } // lines shown, tab tsMedia
    float SmoothedRR() const { return m_lastR; }
    bool RoseGreen() const { return m_lastR >= m_thresholdRR; }
    int GameRoseIndex() const { return m_gameRoseIndex; }
    int GameFlowers() const { return m_gameFlowers; }
    int GameRRCounter() const { return m_gameRRCounter; }
    const QList<float>& SDRR() const { return m_sdrr; }

    float ScaleMin() const { return m_scaleMin; }
    float ScaleMax() const { return m_scaleMax; }
    float ScaleInterval() const { return m_scaleInterval; }
    float RRTime() const { return m_rrTime; }
    float RRMin() const { return m_rrMin; }
    float RRMax() const { return m_rrMax; }
    // Chart windows in seconds: the signal charts and the RR line.
    double SignalAxisMin() const { return m_signalAxisMin; }
    double SignalAxisMax() const { return m_signalAxisMin + m_sinterval; }
    double RRAxisMin() const { return m_rrAxisMin; }
    double RRAxisMax() const { return m_rrAxisMin + m_sinterval2; }
    bool AlgorithmManual() const { return m_algManual; }
    float AlgorithmThreshold() const { return m_algThreshold; }
    float AlgorithmSkipTime() const { return m_algSkipTime; }
    bool Invert() const { return m_invert; }
    TDeviceKind Kind() const { return m_kind; }

private:
    void LoadSettings();
    void NewSession(int sesNo);
    void ResetCharts();
    void StartDataRecording(int sesNo);
    void StopDataRecording();
    void CalcThreshold();
    void SetThresholdRR(float ms);
    void ApplyScale(); // edtScaleMinChange
    void ApplyAlgorithm();
    void ApplyInvert();
    void DeleteFilesByMask(const QString& folder, const QString& pattern);
    void Changed();

    TTrainingEnvironment m_env;
    ITrainingView* m_view = nullptr;
    std::unique_ptr<TDeviceBase> m_device;
    TDeviceKind m_kind = dtECG;
    // dspIIRFilter1: smooths the held RR value once per sample; never reset here.
    TdspIIRFilter m_smoother;

    QString m_sid;
    float m_level = 0;
    int m_maxTime = 0;
    int m_sessionNo = 1;
    bool m_reading = false;
    bool m_isRecorded = false;
    bool m_countingDown = false;
    int m_countdownTag = 0;
    QString m_startText;
    bool m_isScaleSetup = false;
    bool m_isAlgorithmSetup = false;
    bool m_playBeep = false;

    float m_startTime = -2;
    float m_dispRR = 0;
    float m_lastR = 0; // smoothed RR of the last sample read, ms
    float m_lastT = 0; // elapsed time of the last sample read, s
    float m_lastBeatRR = 0;
    float m_minV = 0;
    float m_maxV = 0;
    int m_progress = 0;
    QList<float> m_sdrr;

    float m_thresholdRR = 0;
    bool m_thresholdActive = false;
    int m_roseCount = 0;
    int m_gameRoseIndex = 0;
    int m_gameFlowers = 0;
    int m_gameRRCounter = 0;

    float m_scaleMin = -800;
    float m_scaleMax = 800;
    float m_scaleInterval = 5;
    float m_rrTime = 30;
    float m_rrMin = 300;
    float m_rrMax = 1700;
    double m_sinterval = 5;
    double m_sinterval2 = 30;
    double m_signalAxisMin = 0;
    double m_rrAxisMin = 0;
    bool m_algManual = false;
    float m_algThreshold = 100;
    float m_algSkipTime = 400;
    bool m_invert = false;

    QString m_msgChart1Title;
    int m_dhECG = -1;
    int m_dhRR = -1;
};

} // namespace pulvex
