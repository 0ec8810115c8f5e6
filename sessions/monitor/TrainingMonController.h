#pragma once
// One monitoring seance without widgets: finds the attached device, shows its
// signal live, and on the user's click records one timed stretch of the signal
// and its RR intervals into the seance folder. Its window drives it with a
// 100 ms read tick and the user's clicks, and shows its state.
#include "sessions/TrainingCommon.h"
#include "sessions/TrainingPorts.h"

#include <QString>

#include <functional>
#include <memory>

namespace pulvex {

// What the monitoring window draws. Times are seconds: the device's own time in
// the live view, seconds since the recording's first sample while recording.
class IMonitorView {
public:
    virtual ~IMonitorView() = default;
    // Both series emptied (the recording's time base begins).
    virtual void ChartsReset() {}
    virtual void SignalPoint(float /*t*/, float /*value*/) {}
    virtual void BeatPoint(float /*t*/, float /*value*/) {}
    // The chart's window moved on: both series are emptied.
    virtual void SignalSwept() {}
    // Scales, captions or the elapsed time changed.
    virtual void StateChanged() {}
    // The recording reached its length, or the user stopped it.
    virtual void CloseRequested() {}
};

struct TTrainingMonEnvironment {
    TTrainingDeviceAccess Devices;
    ISessionFiles* Files = nullptr;
    IParticipantSettings* Settings = nullptr; // none: defaults, nothing saved
    std::function<QDateTime()> Now;           // SeanceStartTime when the recording starts
    std::function<void()> Beep;
    // Where the detected kind is written back; empty: the program's options file.
    QString OptionsFileName;
};

class TTrainingMonController {
public:
    explicit TTrainingMonController(TTrainingMonEnvironment env);
    ~TTrainingMonController();
    TTrainingMonController(const TTrainingMonController&) = delete;
    TTrainingMonController& operator=(const TTrainingMonController&) = delete;

    void SetView(IMonitorView* view) { m_view = view; }

    // ---- seance ----
    // Detects the device, then prepares the live view of a recording of TimeLimit
    // ("mm:ss") into the seance folder ID. False (after the warning box) when no
    // device opened.
    bool Begin(const QString& ID, const QString& TimeLimit);
    // Window closing: reading stops, the device closes, the files close.
    void Close();
    // After the window closed: frees the device. True only when the recording
    // really started: its first sample was read and the signal file was made.
    bool Finish();

    // ---- timer tick and clicks ----
    void ReadTick(); // Timer1, every 100 ms
    void StartClick();
    void SaveSettings();

    // ---- the user's edits; each applies at once ----
    void SetScaleMin(float v);
    void SetScaleMax(float v);
    void SetScaleInterval(float seconds);
    void SetScaleAuto(bool on) { m_scaleAuto = on; }
    void SetAlgorithm(bool manual, float thresholdUV, float skipMs);
    void SetInvert(bool invert);
    void SetPlayBeep(bool on) { m_playBeep = on; }

    // ---- state the window shows ----
    bool IsReading() const { return m_reading; }
    bool IsRecorded() const { return m_isRecorded; } // clicked: armed or recording
    bool IsRecording() const { return m_recording; } // the first sample was taken
    int Length() const { return m_length; }          // seconds, the gauge's maximum
    int Progress() const { return m_progress; }
    QString ElapsedText() const { return FormatMinSec(float(m_progress)); } // lTime1
    QString LengthText() const { return FormatMinSec(float(m_length)); }    // lTime2
    QString StartButtonText() const;
    QString Chart1Title() const; // msgChart1Title, a line break and the last RR
    void SetChart1TitleText(const QString& msg) { m_msgChart1Title = msg; }
    TDeviceKind Kind() const { return m_kind; }
    const TDeviceBase* Device() const { return m_device.get(); }

    float ScaleMin() const { return m_scaleMin; }
    float ScaleMax() const { return m_scaleMax; }
    float ScaleInterval() const { return m_scaleInterval; }
    bool ScaleAuto() const { return m_scaleAuto; }
    // The chart's time window in seconds.
    double SignalAxisMin() const { return m_signalAxisMin; }
    double SignalAxisMax() const { return m_signalAxisMin + m_sinterval; }
    bool AlgorithmManual() const { return m_algManual; }
    float AlgorithmThreshold() const { return m_algThreshold; }
    float AlgorithmSkipTime() const { return m_algSkipTime; }
    bool Invert() const { return m_invert; }

private:
    void LoadSettings();
    void ApplyScale(); // edtScaleMinChange
    void ApplyAlgorithm();
    void ApplyInvert();
    void StartRecording(float time);
    void CloseFiles();
    void Changed();

    TTrainingMonEnvironment m_env;
    IMonitorView* m_view = nullptr;
    std::unique_ptr<TDeviceBase> m_device;
    TDeviceKind m_kind = dtECG;

    QString m_sid;
    int m_length = 0;
    bool m_reading = false;
    bool m_isRecorded = false;
    bool m_recording = false; // the first sample after the click opened the files
    bool m_signalFileMade = false;
    bool m_isScaleSetup = false;
    bool m_isAlgorithmSetup = false;
    bool m_playBeep = false;

    float m_startTime = 0; // device time of the recording's first sample
    float m_lastT = 0;
    float m_lastBeatRR = 0;
    float m_minV = 0;
    float m_maxV = 0;
    int m_progress = 0;

    float m_scaleMin = -800;
    float m_scaleMax = 800;
    float m_scaleInterval = 5;
    bool m_scaleAuto = true;
    double m_sinterval = 5;
    double m_signalAxisMin = 0;
    bool m_algManual = false;
    float m_algThreshold = 100;
    float m_algSkipTime = 400;
    bool m_invert = false;

    QString m_msgChart1Title;
    int m_dhECG = -1;
    int m_dhRR = -1;
};

} // namespace pulvex
