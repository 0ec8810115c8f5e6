#include "sessions/monitor/TrainingMonController.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "sessions/monitor/DeviceDetection.h"
#include "shell/Paths.h"

#include <algorithm>
#include <cmath>

namespace pulvex {

namespace {

const QString kScaleMinimum = QStringLiteral("Training.Scale.Minimum");
const QString kScaleMaximum = QStringLiteral("Training.Scale.Maximum");
const QString kScaleTime = QStringLiteral("Training.Scale.Time");
const QString kAlgManual = QStringLiteral("Training.Algorithm.Manual");
const QString kAlgThreshold = QStringLiteral("Training.Algorithm.Threshold");
const QString kAlgSkipTime = QStringLiteral("Training.Algorithm.SkipTime");

} // namespace

TTrainingMonController::TTrainingMonController(TTrainingMonEnvironment env) : m_env(std::move(env))
{
}

TTrainingMonController::~TTrainingMonController()
{
    CloseFiles();
}

void TTrainingMonController::Changed()
{
    if (m_view)
        m_view->StateChanged();
}

// ---- seance ----

bool TTrainingMonController::Begin(const QString& ID, const QString& TimeLimit)
{
    CloseFiles();
    m_reading = false;
    m_isRecorded = false;
    m_recording = false;
    m_signalFileMade = false;
    const TTrainingDeviceAccess& devices = m_env.Devices;
    m_device = DetectDevice(
        [&devices](TDeviceKind kind) {
            return devices.Create ? devices.Create(kind) : std::unique_ptr<TDeviceBase>();
        },
        m_env.OptionsFileName.isEmpty() ? OptionsFileName : m_env.OptionsFileName);
    if (!m_device) {
        ShowMessage(MsgKind::Warning, QString(), TrainingTexts().DeviceInitError, mbCancel);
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
    m_reading = true;
    Changed();
    return true;
}

void TTrainingMonController::Close()
{
    m_reading = false;
    if (m_device)
        m_device->Close();
    CloseFiles();
    Changed();
}

bool TTrainingMonController::Finish()
{
    if (m_reading || m_dhECG >= 0 || m_dhRR >= 0)
        Close();
    m_device.reset();
    // A click followed by a close before any sample made no seance to keep.
    return m_recording && m_signalFileMade;
}

void TTrainingMonController::StartRecording(float time)
{
    if (m_env.Files) {
        m_dhECG = m_env.Files->Create(m_sid, m_kind == dtPPG ? QStringLiteral("PPG")
                                                             : QStringLiteral("ECG"));
        m_dhRR = m_env.Files->Create(m_sid, QStringLiteral("RR"));
    }
    m_signalFileMade = m_dhECG >= 0;
    SeanceStartTime = m_env.Now ? m_env.Now() : QDateTime::currentDateTime();
    m_startTime = time;
    m_recording = true;
    m_signalAxisMin = 0;
    if (m_view)
        m_view->ChartsReset();
}

void TTrainingMonController::CloseFiles()
{
    if (!m_env.Files)
        return;
    if (m_dhECG >= 0)
        m_env.Files->Close(m_dhECG);
    m_dhECG = -1;
    if (m_dhRR >= 0)
        m_env.Files->Close(m_dhRR);
    m_dhRR = -1;
}

// ---- settings ----

void TTrainingMonController::LoadSettings()
{
    auto get = [this](const QString& key) {
        return m_env.Settings ? m_env.Settings->GetValue(key) : QString();
    };
    m_isScaleSetup = true;
    m_scaleMin = DotTextToFloatDef(get(kScaleMinimum), -800);
    m_scaleMax = DotTextToFloatDef(get(kScaleMaximum), 800);
    m_scaleInterval = DotTextToFloatDef(get(kScaleTime), 5);
    m_isScaleSetup = false;
    ApplyScale();
    m_isAlgorithmSetup = true;
    m_algManual = get(kAlgManual) == QStringLiteral("1");
    m_algThreshold = DotTextToFloatDef(get(kAlgThreshold), 100);
    m_algSkipTime = DotTextToFloatDef(get(kAlgSkipTime), 400);
    m_isAlgorithmSetup = false;
    ApplyAlgorithm();
}

void TTrainingMonController::SaveSettings()
{
    if (!m_env.Settings)
        return;
    IParticipantSettings& s = *m_env.Settings;
    s.SetValue(kScaleMinimum, FloatToDotText(m_scaleMin));
    s.SetValue(kScaleMaximum, FloatToDotText(m_scaleMax));
    s.SetValue(kScaleTime, FloatToDotText(m_scaleInterval));
    s.SetValue(kAlgManual, m_algManual ? QStringLiteral("1") : QStringLiteral("0"));
    s.SetValue(kAlgThreshold, FloatToDotText(m_algThreshold));
    s.SetValue(kAlgSkipTime, FloatToDotText(m_algSkipTime));
    s.Update();
}

void TTrainingMonController::ApplyAlgorithm()
{
    if (m_isAlgorithmSetup || m_kind != dtECG || !m_device || !m_env.Devices.SetupECG)
        return;
    m_env.Devices.SetupECG(*m_device, m_algManual, m_algThreshold, m_algSkipTime);
}

void TTrainingMonController::ApplyInvert()
{
    if (m_kind != dtECG || !m_device || !m_env.Devices.SetECGInvert)
        return;
    m_env.Devices.SetECGInvert(*m_device, m_invert);
}

void TTrainingMonController::SetAlgorithm(bool manual, float thresholdUV, float skipMs)
{
    m_algManual = manual;
    m_algThreshold = thresholdUV;
    m_algSkipTime = skipMs;
    ApplyAlgorithm();
}

void TTrainingMonController::SetInvert(bool invert)
{
    m_invert = invert;
    ApplyInvert();
}

// ---- scales ----

void TTrainingMonController::ApplyScale()
{
    if (m_isScaleSetup)
        return;
    // A width that is not a positive number keeps the current window: with none the
    // chart would move on at every sample.
    if (m_scaleInterval > 0)
        m_sinterval = m_scaleInterval;
    Changed();
}

void TTrainingMonController::SetScaleMin(float v)
{
    m_scaleMin = v;
    ApplyScale();
}

void TTrainingMonController::SetScaleMax(float v)
{
    m_scaleMax = v;
    ApplyScale();
}

void TTrainingMonController::SetScaleInterval(float seconds)
{
    if (seconds > 0)
        m_scaleInterval = seconds;
    ApplyScale();
}

// ---- clicks and the tick ----

QString TTrainingMonController::StartButtonText() const
{
    return m_isRecorded ? TrainingTexts().BtnStart2 : TrainingTexts().BtnStart1;
}

QString TTrainingMonController::Chart1Title() const
{
    return m_msgChart1Title + u'\n' + FormatRRPulse(m_lastBeatRR);
}

void TTrainingMonController::StartClick()
{
    if (!m_reading)
        return;
    if (m_isRecorded) {
        if (m_view)
            m_view->CloseRequested();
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
                StartRecording(time);
                t = 0;
            }
        }
        m_lastT = t;

        if (pulseValue > 0) {
            if (m_playBeep && m_env.Beep)
                m_env.Beep();
            const float bt = m_recording ? pulseTime - m_startTime : pulseTime;
            if (m_view)
                m_view->BeatPoint(bt, pulseECGValue);
            if (m_recording && m_env.Files)
                m_env.Files->Write(m_dhRR, pulseValue, bt);
            m_lastBeatRR = pulseValue;
        }

        if (m_recording && m_env.Files)
            m_env.Files->Write(m_dhECG, ecgValue, t);
        if (m_view)
            m_view->SignalPoint(t, ecgValue);

        m_minV = std::min(m_minV, ecgValue);
        m_maxV = std::max(m_maxV, ecgValue);

        if (double(t) > SignalAxisMax()) {
            if (m_scaleAuto) {
                m_maxV = std::max(std::fabs(m_maxV), std::fabs(m_minV));
                if (0.3f * m_scaleMax > m_maxV || 0.7f * m_scaleMax < m_maxV) {
                    m_isScaleSetup = true;
                    m_scaleMax = 2 * m_maxV;
                    m_scaleMin = -2 * m_maxV;
                    m_isScaleSetup = false;
                    ApplyScale();
                }
            }
            m_maxV = 50;
            m_minV = -50;
            m_signalAxisMin = SignalAxisMax();
            if (m_view)
                m_view->SignalSwept();
        }
    }

    if (m_isRecorded && readAny) {
        const int g = int(RoundHalfEven(t));
        if (g != m_progress)
            m_progress = g;
    }
    Changed();
    if (!m_reading && m_view)
        m_view->CloseRequested();
}

} // namespace pulvex
