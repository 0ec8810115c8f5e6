#include "sessions/SessionController.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "shell/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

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

TSessionController::TSessionController(TSessionEnvironment env) : m_env(std::move(env)) {}

TSessionController::~TSessionController()
{
    CloseSessionFiles();
}

void TSessionController::Changed()
{
    if (m_view)
        m_view->StateChanged();
}

void TSessionController::BeginReading()
{
    m_failed = false;
    m_failedFile.clear();
    m_reading = true;
    DeviceHeard();
}

void TSessionController::Close()
{
    const bool recording = m_dhECG >= 0;
    m_reading = false;
    if (m_device)
        m_device->Close();
    CloseSessionFiles();
    StopOnFileFailure(recording);
    Changed();
}

void TSessionController::FinishDevice()
{
    if (m_reading || m_dhECG >= 0 || m_dhRR >= 0)
        Close();
    m_device.reset();
}

QString TSessionController::Chart1Title() const
{
    return m_msgChart1Title + u'\n' + FormatRRPulse(m_lastBeatRR);
}

// ---- settings ----

QString TSessionController::Setting(const QString& key) const
{
    return m_env.Settings ? m_env.Settings->GetValue(key) : QString();
}

void TSessionController::LoadSettings()
{
    m_isScaleSetup = true;
    m_scaleMin = DotTextToFloatDef(Setting(kScaleMinimum), -800);
    m_scaleMax = DotTextToFloatDef(Setting(kScaleMaximum), 800);
    m_scaleInterval = DotTextToFloatDef(Setting(kScaleTime), 5);
    LoadMoreScaleSettings();
    m_isScaleSetup = false;
    ApplyScale();
    m_isAlgorithmSetup = true;
    m_algManual = Setting(kAlgManual) == QStringLiteral("1");
    m_algThreshold = DotTextToFloatDef(Setting(kAlgThreshold), 100);
    m_algSkipTime = DotTextToFloatDef(Setting(kAlgSkipTime), 400);
    m_isAlgorithmSetup = false;
    ApplyAlgorithm();
}

void TSessionController::SaveSettings()
{
    if (!m_env.Settings)
        return;
    IParticipantSettings& s = *m_env.Settings;
    s.SetValue(kScaleMinimum, FloatToDotText(m_scaleMin));
    s.SetValue(kScaleMaximum, FloatToDotText(m_scaleMax));
    s.SetValue(kScaleTime, FloatToDotText(m_scaleInterval));
    SaveMoreScaleSettings(s);
    s.SetValue(kAlgManual, m_algManual ? QStringLiteral("1") : QStringLiteral("0"));
    s.SetValue(kAlgThreshold, FloatToDotText(m_algThreshold));
    s.SetValue(kAlgSkipTime, FloatToDotText(m_algSkipTime));
    s.Update();
}

// ---- detector ----

void TSessionController::ApplyAlgorithm()
{
    if (m_isAlgorithmSetup || m_kind != dtECG || !m_device || !m_env.Devices.SetupECG)
        return;
    m_env.Devices.SetupECG(*m_device, m_algManual, m_algThreshold, m_algSkipTime);
}

void TSessionController::ApplyInvert()
{
    if (m_kind != dtECG || !m_device || !m_env.Devices.SetECGInvert)
        return;
    m_env.Devices.SetECGInvert(*m_device, m_invert);
}

void TSessionController::SetAlgorithm(bool manual, float thresholdUV, float skipMs)
{
    m_algManual = manual;
    m_algThreshold = thresholdUV;
    m_algSkipTime = skipMs;
    ApplyAlgorithm();
}

void TSessionController::SetInvert(bool invert)
{
    m_invert = invert;
    ApplyInvert();
}

// ---- scales ----

void TSessionController::SetScaleMin(float v)
{
    m_scaleMin = v;
    ApplyScale();
}

void TSessionController::SetScaleMax(float v)
{
    m_scaleMax = v;
    ApplyScale();
}

void TSessionController::SetScaleInterval(float seconds)
{
    // A width that is not a positive number keeps the current window.
    if (seconds > 0)
        m_scaleInterval = seconds;
    ApplyScale();
}

void TSessionController::ApplySignalScale()
{
    if (m_isScaleSetup)
        return;
    if (m_scaleInterval > 0)
        m_sinterval = m_scaleInterval;
    Changed();
}

// ---- files ----

bool TSessionController::OpenSessionFiles(const QString& prefix)
{
    m_signalWritten = 0;
    if (m_env.Files) {
        const QString signal =
            prefix + (m_kind == dtPPG ? QStringLiteral("PPG") : QStringLiteral("ECG"));
        const QString rr = prefix + QStringLiteral("RR");
        m_ecgFile = m_sid + signal + QStringLiteral(".bfd");
        m_rrFile = m_sid + rr + QStringLiteral(".bfd");
        m_dhECG = m_env.Files->Create(m_sid, signal);
        if (m_dhECG < 0) {
            m_failedFile = m_ecgFile;
            return false;
        }
        m_dhRR = m_env.Files->Create(m_sid, rr);
        if (m_dhRR < 0) {
            // A signal file without its beat file is no session: the empty one goes.
            m_failedFile = m_rrFile;
            m_env.Files->Close(m_dhECG);
            m_dhECG = -1;
            QFile::remove(m_ecgFile);
            return false;
        }
    }
    SeanceStartTime = m_env.Now ? m_env.Now() : QDateTime::currentDateTime();
    return true;
}

void TSessionController::CloseSessionFiles()
{
    if (!m_env.Files)
        return;
    // Both close whatever the other did; the first failure is the one told.
    if (m_dhECG >= 0 && !m_env.Files->Close(m_dhECG) && !FileFailed())
        m_failedFile = m_ecgFile;
    m_dhECG = -1;
    if (m_dhRR >= 0 && !m_env.Files->Close(m_dhRR) && !FileFailed())
        m_failedFile = m_rrFile;
    m_dhRR = -1;
}

bool TSessionController::FlushSessionFiles()
{
    if (!m_env.Files)
        return true;
    // Both flush whatever the other did; the first failure is the one told.
    bool ok = true;
    if (m_dhECG >= 0 && !m_env.Files->Flush(m_dhECG)) {
        ok = false;
        if (!FileFailed())
            m_failedFile = m_ecgFile;
    }
    if (m_dhRR >= 0 && !m_env.Files->Flush(m_dhRR)) {
        ok = false;
        if (!FileFailed())
            m_failedFile = m_rrFile;
    }
    return ok;
}

bool TSessionController::WriteSignal(float t, float value)
{
    if (!m_env.Files)
        return true;
    if (FileFailed())
        return false;
    if (!m_env.Files->Write(m_dhECG, value, t)) {
        m_failedFile = m_ecgFile;
        return false;
    }
    ++m_signalWritten;
    return true;
}

// ---- failures ----

qint64 TSessionController::ClockMs() const
{
    if (m_env.ClockMs)
        return m_env.ClockMs();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool TSessionController::DeviceWentSilent(bool readAny)
{
    if (readAny) {
        DeviceHeard();
        return false;
    }
    if (ClockMs() - m_lastSampleMs < DeviceSilenceMs)
        return false;
    StopOnFailure(TrainingTexts().DeviceLost, m_dhECG >= 0);
    return true;
}

void TSessionController::StopOnFileFailure(bool recording)
{
    if (FileFailed())
        StopOnFailure(SafeFormat(TrainingTexts().FileError, QDir::toNativeSeparators(m_failedFile)),
                      recording);
}

void TSessionController::StopOnFailure(const QString& why, bool recording)
{
    if (m_failed)
        return;
    m_failed = true;
    const bool wasReading = m_reading;
    // Nothing more is written, so the signal and the beat file end together.
    m_reading = false;
    CloseSessionFiles();
    Changed();
    QString text = why;
    if (recording) {
        const TTrainingCommonTexts& t = TrainingTexts();
        text += QStringLiteral("\r\n") + (HasUsableRecording() ? t.RecordingKept : t.RecordingNone);
    }
    // Reading stopped first: the ticks that come while the box is up do nothing.
    ShowMessage(MsgKind::Error, QString(), text, mbOK);
    if (wasReading && m_view)
        m_view->CloseRequested();
}

// ---- samples ----

bool TSessionController::TakeBeat(float bt, float pulseValue, float pulseECGValue, bool store)
{
    if (m_playBeep && m_env.Beep)
        m_env.Beep();
    if (m_view)
        m_view->BeatPoint(bt, pulseECGValue);
    m_lastBeatRR = pulseValue;
    if (!store || !m_env.Files)
        return true;
    if (FileFailed())
        return false;
    if (!m_env.Files->Write(m_dhRR, pulseValue, bt)) {
        m_failedFile = m_rrFile;
        return false;
    }
    return true;
}

void TSessionController::SweepSignal(float t, float value, bool autoScale)
{
    m_minV = std::min(m_minV, value);
    m_maxV = std::max(m_maxV, value);
    if (!(double(t) > SignalAxisMax()))
        return;
    if (autoScale) {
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

} // namespace pulvex
