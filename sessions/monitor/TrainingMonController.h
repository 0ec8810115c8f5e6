#pragma once
// One monitoring seance without widgets: finds the attached device, shows its
// signal live, and on the user's click records one timed stretch of the signal
// and its RR intervals into the seance folder. Its window drives it with a
// 100 ms read tick and the user's clicks, and shows its state.
#include "sessions/SessionController.h"

#include <QString>

namespace pulvex {

// What the monitoring window draws. Times are seconds: the device's own time in
// the live view, seconds since the recording's first sample while recording. The
// charts are reset when the recording's time base begins; the window is asked to
// close when the recording reached its length or the user stopped it.
class IMonitorView : public ISessionView {};

struct TTrainingMonEnvironment : TSessionEnvironment {
    // Where the detected kind is written back; empty: the program's options file.
    QString OptionsFileName;
};

class TTrainingMonController : public TSessionController {
public:
    explicit TTrainingMonController(TTrainingMonEnvironment env);

    void SetView(IMonitorView* view) { SetSessionView(view); }

    // ---- seance ----
    // Detects the device, then prepares the live view of a recording of TimeLimit
    // ("mm:ss") into the seance folder ID. False (after the warning box) when no
    // device opened.
    bool Begin(const QString& ID, const QString& TimeLimit);
    // After the window closed: frees the device. True only when the recording
    // really started: its first sample reached the signal file.
    bool Finish() override;

    // ---- timer tick and clicks ----
    void ReadTick() override; // Timer1, every 100 ms
    void StartClick() override;

    // ---- state the window shows (IsRecorded: clicked, armed or recording) ----
    bool IsRecording() const { return m_recording; } // the first sample was taken
    int Length() const { return m_length; }          // seconds, the gauge's maximum
    QString LengthText() const { return FormatMinSec(float(m_length)); } // lTime2
    QString StartButtonText() const;
    const TDeviceBase* Device() const { return m_device.get(); }

private:
    void ApplyScale() override { ApplySignalScale(); }
    bool HasUsableRecording() const override { return m_recording && m_signalWritten > 0; }
    // False when the files could not be made.
    bool StartRecording(float time);

    QString m_optionsFileName;
    int m_length = 0;
    bool m_recording = false; // the first sample after the click opened the files
    float m_startTime = 0; // device time of the recording's first sample
};

} // namespace pulvex
