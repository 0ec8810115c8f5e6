#include "sessions/TrainingController.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace pulvex {

namespace {

const QString kScaleMinimum = QStringLiteral("Training.Scale.Minimum");
const QString kScaleMaximum = QStringLiteral("Training.Scale.Maximum");
const QString kScaleTime = QStringLiteral("Training.Scale.Time");
const QString kScaleTime2 = QStringLiteral("Training.Scale.Time2");
const QString kAlgManual = QStringLiteral("Training.Algorithm.Manual");
const QString kAlgThreshold = QStringLiteral("Training.Algorithm.Threshold");
const QString kAlgSkipTime = QStringLiteral("Training.Algorithm.SkipTime");

} // namespace

TTrainingController::TTrainingController(TTrainingEnvironment env) : m_env(std::move(env))
{
    // A session of a few minutes holds a few hundred beats.
    m_sdrr.reserve(1024);
    m_smoother.BeginLoading();
    m_smoother.SetKind(TdspIIRFilterKind::fkButterworth);
    m_smoother.SetResponse(TdspIIRFilterResponse::ftLowpass);
    m_smoother.SetOrder(1);
    m_smoother.SetFrequency1(1.0L);
    m_smoother.SetSampleRate(512);
    m_smoother.Loaded();
    m_startText = TrainingTexts().BtnStart1;
}

TTrainingController::~TTrainingController()
{
    StopDataRecording();
}

void TTrainingController::Changed()
{
    if (m_view)
        m_view->StateChanged();
}

// ---- seance ----

bool TTrainingController::Begin(const QString& ID, const QString& TimeLimit, float SesLevel)
{
    DeleteFilesByMask(ID, QStringLiteral("*.bfd"));
    m_isRecorded = false;
    m_countingDown = false;
    m_gameFlowers = 0;
    m_kind = DeviceKind;
    m_device = m_env.Devices.Create ? m_env.Devices.Create(m_kind) : nullptr;
    m_sid = ID;
    m_level = SesLevel;
    m_maxTime = MinSecTextToSeconds(NormalizeMinSecText(TimeLimit));
    LoadSettings();
    ApplyInvert();
    m_sessionNo = 1;
    NewSession(1);
    if (!m_device || !m_device->Open()) {
        ShowMessage(MsgKind::Warning, QString(), TrainingTexts().DeviceInitError, mbCancel);
        m_device.reset();
        return false;
    }
    m_minV = m_maxV = 0;
    m_reading = true;
    Changed();
    return true;
}

void TTrainingController::Close()
{
    m_reading = false;
    // A countdown left running would start recording in a later seance without a click.
    m_countingDown = false;
    if (m_device)
        m_device->Close();
    StopDataRecording();
    Changed();
}

bool TTrainingController::Finish()
{
    if (m_reading || m_dhECG >= 0 || m_dhRR >= 0)
        Close();
    m_device.reset();
    return QFileInfo::exists(
        m_sid + (m_kind == dtPPG ? QStringLiteral("PPG.bfd") : QStringLiteral("ECG.bfd")));
}

void TTrainingController::DeleteFilesByMask(const QString& folder, const QString& pattern)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    for (const QFileInfo& fi : dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden)) {
        if (!QFile::remove(fi.absoluteFilePath()))
            return;
    }
}

// ---- settings ----

void TTrainingController::LoadSettings()
{
    auto get = [this](const QString& key) {
        return m_env.Settings ? m_env.Settings->GetValue(key) : QString();
    };
    m_isScaleSetup = true;
    m_scaleMin = DotTextToFloatDef(get(kScaleMinimum), -800);
    m_scaleMax = DotTextToFloatDef(get(kScaleMaximum), 800);
    m_scaleInterval = DotTextToFloatDef(get(kScaleTime), 5);
    m_rrTime = DotTextToFloatDef(get(kScaleTime2), 30);
    m_isScaleSetup = false;
    ApplyScale();
    m_isAlgorithmSetup = true;
    m_algManual = get(kAlgManual) == QStringLiteral("1");
    m_algThreshold = DotTextToFloatDef(get(kAlgThreshold), 100);
    m_algSkipTime = DotTextToFloatDef(get(kAlgSkipTime), 400);
    m_isAlgorithmSetup = false;
    ApplyAlgorithm();
}

void TTrainingController::SaveSettings()
{
    if (!m_env.Settings)
        return;
    IParticipantSettings& s = *m_env.Settings;
    s.SetValue(kScaleMinimum, FloatToDotText(m_scaleMin));
    s.SetValue(kScaleMaximum, FloatToDotText(m_scaleMax));
    s.SetValue(kScaleTime, FloatToDotText(m_scaleInterval));
    s.SetValue(kScaleTime2, FloatToDotText(m_rrTime));
    s.SetValue(kAlgManual, m_algManual ? QStringLiteral("1") : QStringLiteral("0"));
    s.SetValue(kAlgThreshold, FloatToDotText(m_algThreshold));
    s.SetValue(kAlgSkipTime, FloatToDotText(m_algSkipTime));
    s.Update();
}

void TTrainingController::ApplyAlgorithm()
{
    if (m_isAlgorithmSetup || m_kind != dtECG || !m_device || !m_env.Devices.SetupECG)
        return;
    m_env.Devices.SetupECG(*m_device, m_algManual, m_algThreshold, m_algSkipTime);
}

void TTrainingController::ApplyInvert()
{
    if (m_kind != dtECG || !m_device || !m_env.Devices.SetECGInvert)
        return;
    m_env.Devices.SetECGInvert(*m_device, m_invert);
}

void TTrainingController::SetAlgorithm(bool manual, float thresholdUV, float skipMs)
{
    m_algManual = manual;
    m_algThreshold = thresholdUV;
    m_algSkipTime = skipMs;
    ApplyAlgorithm();
}

void TTrainingController::SetInvert(bool invert)
{
    m_invert = invert;
    ApplyInvert();
}

// ---- scales ----

void TTrainingController::ApplyScale()
{
    if (m_isScaleSetup)
        return;
    m_sinterval = m_scaleInterval;
    m_sinterval2 = m_rrTime;
    Changed();
}

void TTrainingController::SetScaleMin(float v)
{
    m_scaleMin = v;
    ApplyScale();
}

void TTrainingController::SetScaleMax(float v)
{
    m_scaleMax = v;
    ApplyScale();
}

void TTrainingController::SetScaleInterval(float seconds)
{
    // A width that is not a positive number keeps the current window.
    if (seconds > 0)
        m_scaleInterval = seconds;
    ApplyScale();
}

void TTrainingController::SetRRTime(float seconds)
{
    if (seconds > 0)
        m_rrTime = seconds;
    ApplyScale();
}

void TTrainingController::SetRRMin(float ms)
{
    m_rrMin = ms;
    ApplyScale();
}

void TTrainingController::SetRRMax(float ms)
{
    m_rrMax = ms;
    ApplyScale();
}

// ---- sessions ----

QString TTrainingController::SessionCaption() const
{
    return FormatSessionCaption(m_sessionNo);
}

QString TTrainingController::Chart1Title() const
{
    return m_msgChart1Title + u'\n' + FormatRRPulse(m_lastBeatRR);
}

void TTrainingController::NewSession(int sesNo)
{
    m_isRecorded = false;
    m_dispRR = 0;
    m_startTime = -2;
    m_lastT = 0;
    m_progress = 0;
    m_startText = TrainingTexts().BtnStart1;
    ResetCharts();
    m_thresholdActive = sesNo > 1;
    m_gameRoseIndex = 0;
    m_gameRRCounter = 0;
    m_isScaleSetup = true;
    if (sesNo == 1) {
        m_rrMin = 300;
        m_rrMax = 1700;
    } else {
        CalcThreshold();
    }
    m_isScaleSetup = false;
    ApplyScale();
    m_sdrr.clear();
    if (m_view)
        m_view->RoseChanged();
}

void TTrainingController::ResetCharts()
{
    m_lastBeatRR = 0;
    m_signalAxisMin = 0;
    m_rrAxisMin = 0;
    if (m_view)
        m_view->ChartsReset();
}

void TTrainingController::StartDataRecording(int sesNo)
{
    StopDataRecording();
    const QString prefix = sesNo == 1 ? QString() : QString::number(sesNo) + u'_';
    if (m_env.Files) {
        m_dhECG = m_env.Files->Create(
            m_sid, prefix + (m_kind == dtPPG ? QStringLiteral("PPG") : QStringLiteral("ECG")));
        m_dhRR = m_env.Files->Create(m_sid, prefix + QStringLiteral("RR"));
    }
    SeanceStartTime = m_env.Now ? m_env.Now() : QDateTime::currentDateTime();
}

void TTrainingController::StopDataRecording()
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

// ---- threshold ----

void TTrainingController::CalcThreshold()
{
    const double th = double(TrimmedMeanRR(m_sdrr)) * (1 + 0.03 * double(m_level)) * 1000;
    SetThresholdRR(float(th));
    const double lo = 0.5 * th;
    const double hi = 1.5 * th;
    m_rrMin = float(lo >= 300 ? lo : 300);
    ApplyScale();
    m_rrMax = float(hi <= 1700 ? hi : 1700);
    ApplyScale();
}

void TTrainingController::SetThresholdRR(float ms)
{
    m_thresholdRR = ms;
    Changed();
}

void TTrainingController::ThresholdDragged(float ms)
{
    if (m_thresholdActive)
        SetThresholdRR(ms);
}

// ---- clicks and ticks ----

void TTrainingController::StartClick()
{
    if (m_isRecorded) {
        if (m_view)
            m_view->CloseRequested();
        return;
    }
    if (m_countingDown)
        return;
    m_countdownTag = 5;
    m_countingDown = true;
    Changed();
}

void TTrainingController::CountdownTick()
{
    if (!m_countingDown)
        return;
    --m_countdownTag;
    m_startText = QString::number(m_countdownTag);
    if (m_countdownTag < 1) {
        m_countingDown = false;
        m_startTime = -2;
        // The live view's elapsed time belongs to its own time base.
        m_lastT = 0;
        m_isRecorded = true;
        m_startText = TrainingTexts().BtnStart2;
    }
    Changed();
}

void TTrainingController::ReadTick()
{
    if (!m_reading || !m_device)
        return;
    // The between-session box is up: its samples wait in the device for the next session.
    if (m_env.SesMessage && m_env.SesMessage->IsVisible())
        return;

    float time = -1, ecgValue = 0, pulseValue = -1, pulseTime = 0, pulseECGValue = 0;
    bool readAny = false;
    float t = m_lastT;
    // No window messages are processed in this loop, so nothing can close the
    // files while a sample is being written.
    while (m_device->Read(time, ecgValue, pulseValue, pulseTime, pulseECGValue)) {
        if (m_startTime == -2) {
            ResetCharts();
            m_startTime = time;
            if (m_isRecorded)
                StartDataRecording(m_sessionNo);
        }
        t = time - m_startTime;
        m_lastT = t;
        readAny = true;

        if (m_isRecorded && t > float(m_maxTime)) {
            m_isRecorded = false;
            StopDataRecording();
            ++m_sessionNo;
            if (m_sessionNo > SessionCount) {
                m_sessionNo = SessionCount;
                m_reading = false;
                break;
            }
            NewSession(m_sessionNo);
            Changed();
            if (m_env.SesMessage)
                m_env.SesMessage->ShowMessage();
            return;
        }

        if (pulseValue > 0) {
            if (m_playBeep && m_env.Beep)
                m_env.Beep();
            m_dispRR = pulseValue * 1000;
            const float bt = pulseTime - m_startTime;
            if (m_view)
                m_view->BeatPoint(bt, pulseECGValue);
            if (m_isRecorded) {
                if (m_env.Files)
                    m_env.Files->Write(m_dhRR, pulseValue, bt);
                m_sdrr.append(pulseValue);
            }
            m_lastBeatRR = pulseValue;
        }

        const float r = float(m_smoother.Filter(m_dispRR));
        m_lastR = r;
        if (m_view) {
            m_view->RRPoint(t, r);
            m_view->SignalPoint(t, ecgValue);
        }
        if (m_isRecorded && m_env.Files)
            m_env.Files->Write(m_dhECG, ecgValue, t);

        m_minV = std::min(m_minV, ecgValue);
        m_maxV = std::max(m_maxV, ecgValue);

        if (double(t) > SignalAxisMax()) {
            m_maxV = std::max(std::fabs(m_maxV), std::fabs(m_minV));
            if (0.3f * m_scaleMax > m_maxV || 0.7f * m_scaleMax < m_maxV) {
                m_isScaleSetup = true;
                m_scaleMax = 2 * m_maxV;
                m_scaleMin = -2 * m_maxV;
                m_isScaleSetup = false;
                ApplyScale();
            }
            m_maxV = 50;
            m_minV = -50;
            m_signalAxisMin = SignalAxisMax();
            if (m_view)
                m_view->SignalSwept();
        }
        if (double(t) > RRAxisMax()) {
            m_rrAxisMin = RRAxisMax();
            if (m_view)
                m_view->RRSwept();
        }
    }

    if (m_isRecorded && readAny) {
        const int g = int(RoundHalfEven(t));
        if (g != m_progress)
            m_progress = g;
    }

    if (!m_reading) {
        Changed();
        if (m_view)
            m_view->CloseRequested();
        return;
    }

    if (m_sessionNo == 1 && m_isRecorded && !m_thresholdActive && t >= FirstThresholdSeconds) {
        CalcThreshold();
        m_thresholdActive = true;
        if (m_view)
            m_view->MediaActivated();
    }

    if (m_isRecorded && m_thresholdActive) {
        if (m_lastR >= m_thresholdRR)
            ++m_gameRRCounter;
        if (m_gameRRCounter >= TicksPerRose) {
            ++m_gameRoseIndex;
            m_gameRRCounter -= TicksPerRose;
            if (m_gameRoseIndex >= m_roseCount) {
                m_gameRoseIndex = 0;
                ++m_gameFlowers;
            }
            if (m_view)
                m_view->RoseChanged();
        }
    }
    Changed();
}

} // namespace pulvex
