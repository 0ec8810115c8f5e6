#include "sessions/TrainingController.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pulvex {

namespace {

const QString kScaleTime2 = QStringLiteral("Training.Scale.Time2");

} // namespace

TTrainingController::TTrainingController(TTrainingEnvironment env)
    : TSessionController(env), m_sesMessage(env.SesMessage)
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

TTrainingController::~TTrainingController() = default;

// ---- seance ----

bool TTrainingController::Begin(const QString& ID, const QString& TimeLimit, float SesLevel)
{
    DeleteFilesByMask(ID, QStringLiteral("*.bfd"));
    m_isRecorded = false;
    m_countdown.Stop();
    m_firstSessionKept = false;
    m_roses.NewSeance();
    m_kind = DeviceKind;
    m_device = m_env.Devices.Create ? m_env.Devices.Create(m_kind) : nullptr;
    m_sid = ID;
    m_level = SesLevel;
    m_maxTime = MinSecTextToSeconds(NormalizeMinSecText(TimeLimit));
    LoadSettings();
    ApplyInvert();
    m_sessionNo = 1;
    NewSession(1);
    if (!StartReading())
        return false;
    m_minV = m_maxV = 0;
    Changed();
    return true;
}

void TTrainingController::Close()
{
    // A countdown left running would start recording in a later seance without a click.
    m_countdown.Stop();
    TSessionController::Close();
}

bool TTrainingController::Finish()
{
    FinishDevice();
    return m_firstSessionKept &&
           QFileInfo::exists(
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

void TTrainingController::LoadMoreScaleSettings()
{
    m_rrTime = DotTextToFloatDef(Setting(kScaleTime2), 30);
}

void TTrainingController::SaveMoreScaleSettings(IParticipantSettings& s)
{
    s.SetValue(kScaleTime2, FloatToDotText(m_rrTime));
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

void TTrainingController::SetRRTime(float seconds)
{
    // A width that is not a positive number keeps the current window.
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
    m_roses.NewSession();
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
    if (m_trainingView)
        m_trainingView->RoseChanged();
}

void TTrainingController::ResetCharts()
{
    m_lastBeatRR = 0;
    m_signalAxisMin = 0;
    m_rrAxisMin = 0;
    if (m_view)
        m_view->ChartsReset();
}

bool TTrainingController::StartDataRecording(int sesNo)
{
    StopDataRecording();
    return !FileFailed() && OpenSessionFiles(SessionFilePrefix(sesNo));
}

// ---- threshold ----

void TTrainingController::CalcThreshold()
{
    const double th = double(TrimmedMeanRR(m_sdrr)) * (1 + 0.03 * double(m_level)) * 1000;
    SetThresholdRR(float(th));
    const TRRRange range = ThresholdRRRange(th);
    m_rrMin = range.Min;
    ApplyScale();
    m_rrMax = range.Max;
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
        AskToClose();
        return;
    }
    if (m_countdown.Running())
        return;
    m_countdown.Start();
    Changed();
}

void TTrainingController::CountdownTick()
{
    // A seance stopped by a failure during the countdown never starts recording.
    if (!m_countdown.Running() || !m_reading)
        return;
    if (m_countdown.Tick(m_startText)) {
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
    // The between-session box is up: its samples wait in the device for the next
    // session, and its silence is no sign of a lost device.
    if (m_sesMessage && m_sesMessage->IsVisible()) {
        DeviceHeard();
        return;
    }

    float time = -1, ecgValue = 0, pulseValue = -1, pulseTime = 0, pulseECGValue = 0;
    bool readAny = false;
    float t = m_lastT;
    // No window messages are processed in this loop, so nothing can close the
    // files while a sample is being written.
    while (m_device->Read(time, ecgValue, pulseValue, pulseTime, pulseECGValue)) {
        if (m_startTime == -2) {
            ResetCharts();
            m_startTime = time;
            if (m_isRecorded && !StartDataRecording(m_sessionNo))
                break;
        }
        t = time - m_startTime;
        m_lastT = t;
        readAny = true;

        if (m_isRecorded && t > float(m_maxTime)) {
            StopDataRecording();
            if (FileFailed())
                break;
            m_isRecorded = false;
            ++m_sessionNo;
            if (m_sessionNo > SessionCount) {
                m_sessionNo = SessionCount;
                m_reading = false;
                break;
            }
            NewSession(m_sessionNo);
            Changed();
            DeviceHeard();
            if (m_sesMessage)
                m_sesMessage->ShowMessage();
            return;
        }

        // The signal first: a beat is never stored past the last stored sample.
        if (m_isRecorded) {
            if (!WriteSignal(t, ecgValue))
                break;
            if (m_sessionNo == 1)
                m_firstSessionKept = true;
        }
        if (pulseValue > 0) {
            m_dispRR = pulseValue * 1000;
            if (!TakeBeat(pulseTime - m_startTime, pulseValue, pulseECGValue, m_isRecorded))
                break;
            if (m_isRecorded)
                m_sdrr.append(pulseValue);
        }

        const float r = float(m_smoother.Filter(m_dispRR));
        m_lastR = r;
        if (m_trainingView) {
            m_trainingView->RRPoint(t, r);
            m_trainingView->SignalPoint(t, ecgValue);
        }

        SweepSignal(t, ecgValue, true);
        if (double(t) > RRAxisMax()) {
            m_rrAxisMin = RRAxisMax();
            if (m_trainingView)
                m_trainingView->RRSwept();
        }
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

    if (m_sessionNo == 1 && m_isRecorded && !m_thresholdActive && t >= FirstThresholdSeconds) {
        CalcThreshold();
        m_thresholdActive = true;
        if (m_trainingView)
            m_trainingView->MediaActivated();
    }

    if (m_isRecorded && m_thresholdActive && m_roses.Tick(m_lastR >= m_thresholdRR, m_roseCount) &&
        m_trainingView)
        m_trainingView->RoseChanged();
    Changed();
}

} // namespace pulvex
