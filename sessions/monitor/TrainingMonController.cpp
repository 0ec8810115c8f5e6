#include "sessions/monitor/TrainingMonController.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "sessions/monitor/DeviceDetection.h"
#include "shell/Paths.h"

namespace pulvex {

TTrainingMonController::TTrainingMonController(TTrainingMonEnvironment env)
    : TSessionController(env), m_optionsFileName(env.OptionsFileName)
{
}

// ---- seance ----

bool TTrainingMonController::Begin(const QString& ID, const QString& TimeLimit)
{
    CloseSessionFiles();
    m_reading = false;
    m_isRecorded = false;
    m_recording = false;
    m_signalWritten = 0;
    const TTrainingDeviceAccess& devices = m_env.Devices;
    m_device = DetectDevice(
        [&devices](TDeviceKind kind) {
            return devices.Create ? devices.Create(kind) : std::unique_ptr<TDeviceBase>();
        },
        m_optionsFileName.isEmpty() ? OptionsFileName : m_optionsFileName);
    if (!m_device) {
        ShowMessage(MsgKind::Warning, QString(), DeviceInitMessage(), mbCancel);
        return false;
    }
    m_kind = DeviceKind;
    m_sid = ID;
    m_length = MinSecTextToSeconds(NormalizeMinSecText(TimeLimit));
    m_progress = 0;
    m_lastT = 0;
    m_lastBeatRR = 0;
    m_signalAxisMin = 0;
    if (m_view)
        m_view->ChartsReset();
    LoadSettings();
    ApplyInvert();
    m_minV = m_maxV = 0;
    BeginReading();
    Changed();
    return true;
}

bool TTrainingMonController::Finish()
{
    FinishDevice();
    // A click followed by a close before any sample made no seance to keep, nor
    // did files that took no record.
    return HasUsableRecording();
}

bool TTrainingMonController::StartRecording(float time)
{
    m_startTime = time;
    m_recording = true;
    m_signalAxisMin = 0;
    if (m_view)
        m_view->ChartsReset();
    return OpenSessionFiles(QString());
}

// ---- clicks and the tick ----

QString TTrainingMonController::StartButtonText() const
{
    return m_isRecorded ? TrainingTexts().BtnStart2 : TrainingTexts().BtnStart1;
}

void TTrainingMonController::StartClick()
{
    if (!m_reading)
        return;
    if (m_isRecorded) {
        AskToClose();
        return;
    }
    // No countdown: the next sample read starts the recording.
    m_isRecorded = true;
    Changed();
}

void TTrainingMonController::ReadTick()
{
    if (!m_reading || !m_device)
        return;
    float time = -1, ecgValue = 0, pulseValue = -1, pulseTime = 0, pulseECGValue = 0;
    bool readAny = false;
    float t = m_lastT;
    const float length = float(m_length);
    // No window messages are processed in this loop, so nothing can close the
    // files while a sample is being written.
    while (m_device->Read(time, ecgValue, pulseValue, pulseTime, pulseECGValue)) {
        readAny = true;
        if (m_recording) {
            t = time - m_startTime;
            // The first sample past the length ends the recording; it is kept nowhere.
            if (t > length) {
                m_reading = false;
                break;
            }
        } else {
            t = time;
            if (m_isRecorded) {
                if (!StartRecording(time))
                    break;
                t = 0;
            }
        }
        m_lastT = t;

        // The signal first: a beat is never stored past the last stored sample.
        if (m_recording && !WriteSignal(t, ecgValue))
            break;
        if (pulseValue > 0 && !TakeBeat(m_recording ? pulseTime - m_startTime : pulseTime,
                                        pulseValue, pulseECGValue, m_recording))
            break;
        if (m_view)
            m_view->SignalPoint(t, ecgValue);

        SweepSignal(t, ecgValue, m_scaleAuto);
    }
    if (!EndReadTick(readAny, true))
        return;
    if (m_isRecorded && readAny) {
        const int g = int(RoundHalfEven(t));
        if (g != m_progress)
            m_progress = g;
    }
    if (CloseWhenEnded())
        return;
    Changed();
}

} // namespace pulvex
