#pragma once
// What the training, monitoring and game seances of the sample devices have in common
// without widgets: the device and its detector settings, the participant's signal
// scale, the signal chart's sweep with the automatic scale, the beats and the two
// session files; their life (reading, files, failures, close) is the seance's own.
#include "sessions/SeanceLife.h"
#include "sessions/TrainingCommon.h"
#include "sessions/TrainingPorts.h"

#include <QString>

#include <memory>

namespace pulvex {

class TSessionController : public TSeanceLife {
public:
    explicit TSessionController(TSessionEnvironment env);
    ~TSessionController() override;

    void SaveSettings();

    // ---- the user's edits; each applies at once ----
    void SetScaleMin(float v);
    void SetScaleMax(float v);
    void SetScaleInterval(float seconds);
    void SetAlgorithm(bool manual, float thresholdUV, float skipMs);
    void SetInvert(bool invert);
    void SetPlayBeep(bool on) { m_playBeep = on; }
    // The signal's automatic scale as the sweep moves on (monitoring and game seances).
    void SetScaleAuto(bool on) { m_scaleAuto = on; }
    bool ScaleAuto() const { return m_scaleAuto; }

    // ---- state the window shows ----
    int Progress() const { return m_progress; }
    QString ElapsedText() const { return FormatMinSec(float(m_progress)); } // lTime1
    QString Chart1Title() const; // msgChart1Title, a line break and the last RR
    void SetChart1TitleText(const QString& msg) { m_msgChart1Title = msg; }
    TDeviceKind Kind() const { return m_kind; }

    float ScaleMin() const { return m_scaleMin; }
    float ScaleMax() const { return m_scaleMax; }
    float ScaleInterval() const { return m_scaleInterval; }
    // The signal chart's time window in seconds.
    double SignalAxisMin() const { return m_signalAxisMin; }
    double SignalAxisMax() const { return m_signalAxisMin + m_sinterval; }
    bool AlgorithmManual() const { return m_algManual; }
    float AlgorithmThreshold() const { return m_algThreshold; }
    float AlgorithmSkipTime() const { return m_algSkipTime; }
    bool Invert() const { return m_invert; }

protected:
    void SetSessionView(ISessionView* view) { m_view = view; }
    void Changed() override;
    void AskToClose() override;
    TDeviceBase* SeanceDevice() const override { return m_device.get(); }
    void ReleaseDevice() override { m_device.reset(); }

    // The scale edits and then the detector controls, each group applied once.
    void LoadSettings();
    // The participant's value of `key`; empty with no participant record.
    QString Setting(const QString& key) const;
    // Scale settings beyond the signal's own, read and written inside its group.
    virtual void LoadMoreScaleSettings() {}
    virtual void SaveMoreScaleSettings(IParticipantSettings& /*s*/) {}
    virtual void ApplyScale() = 0; // edtScaleMinChange
    // The signal window takes the time scale, unless that is no positive width: with
    // none the chart would move on at every sample.
    void ApplySignalScale();
    void ApplyAlgorithm();
    void ApplyInvert();

    // The signal and RR files of the seance folder, named after the device kind
    // behind `prefix`; the seance's start time is taken with them. False when
    // either could not be made: neither is kept open and FileFailed() says which.
    bool OpenSessionFiles(const QString& prefix);
    // The signal record of a recorded sample; false once a file failed.
    bool WriteSignal(float t, float value);

    // A beat at `bt`: the beep, its mark, its RR record when `store`, the title's RR.
    // False when its record could not be written.
    bool TakeBeat(float bt, float pulseValue, float pulseECGValue, bool store);
    // The sample's value joins the sweep's range; past the chart's window the
    // window moves on, after the automatic scale when `autoScale`.
    void SweepSignal(float t, float value, bool autoScale);

    TSessionEnvironment m_env;
    ISessionView* m_view = nullptr;
    std::unique_ptr<TDeviceBase> m_device;
    TDeviceKind m_kind = dtECG;

    bool m_isScaleSetup = false;
    bool m_isAlgorithmSetup = false;
    bool m_playBeep = false;
    bool m_scaleAuto = true;

    float m_lastT = 0;
    float m_lastBeatRR = 0;
    float m_minV = 0;
    float m_maxV = 0;
    int m_progress = 0;

    float m_scaleMin = -800;
    float m_scaleMax = 800;
    float m_scaleInterval = 5;
    double m_sinterval = 5;
    double m_signalAxisMin = 0;
    bool m_algManual = false;
    float m_algThreshold = 100;
    float m_algSkipTime = 400;
    bool m_invert = false;

    QString m_msgChart1Title;
    // Records that reached the signal file of the current recording.
    qint64 m_signalWritten = 0;
};

} // namespace pulvex
