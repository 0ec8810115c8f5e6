#include "sessions/SessionController.h"

#include "shell/Paths.h"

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

TSessionController::TSessionController(TSessionEnvironment env)
    : TSeanceLife(env.Files, env.ClockMs), m_env(std::move(env))
{
}

TSessionController::~TSessionController() = default;

void TSessionController::Changed()
{
    if (m_view)
        m_view->StateChanged();
}

void TSessionController::AskToClose()
{
    if (m_view)
        m_view->CloseRequested();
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
    const QString signal =
        prefix + (m_kind == dtPPG ? QStringLiteral("PPG") : QStringLiteral("ECG"));
    if (!CreateSessionFile(m_dhECG, m_ecgFile, signal))
        return false;
    if (!CreateSessionFile(m_dhRR, m_rrFile, prefix + QStringLiteral("RR"))) {
        // A signal file without its beat file is no session: the empty one goes.
        const QString empty = m_ecgFile;
        CloseSessionFiles();
        QFile::remove(empty);
        return false;
    }
    SeanceStartTime = m_env.Now ? m_env.Now() : QDateTime::currentDateTime();
    return true;
}

bool TSessionController::WriteSignal(float t, float value)
{
    if (!WriteRecord(m_dhECG, m_ecgFile, value, t))
        return false;
    if (m_env.Files)
        ++m_signalWritten;
    return true;
}

// ---- samples ----

bool TSessionController::TakeBeat(float bt, float pulseValue, float pulseECGValue, bool store)
{
    if (m_playBeep && m_env.Beep)
        m_env.Beep();
    if (m_view)
        m_view->BeatPoint(bt, pulseECGValue);
    m_lastBeatRR = pulseValue;
    return !store || WriteRecord(m_dhRR, m_rrFile, pulseValue, bt);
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
