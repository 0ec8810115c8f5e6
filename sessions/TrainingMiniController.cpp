#include "sessions/TrainingMiniController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pulvex {

TTrainingMiniController::TTrainingMiniController(TMiniSessionEnvironment env)
    : TMiniSessionController(std::move(env))
{
    m_sdrr.reserve(512);
    m_startText = TrainingTexts().BtnStart1;
}

bool TTrainingMiniController::Begin(const QString& ID)
{
    QDir dir(ID);
    if (!ID.isEmpty() && dir.exists())
        for (const QFileInfo& fi :
             dir.entryInfoList({QStringLiteral("*.bfd")}, QDir::Files | QDir::Hidden))
            if (!QFile::remove(fi.absoluteFilePath()))
                break;
    m_isRecorded = false;
    m_countdown.Stop();
    m_roses.NewSeance();
    m_sid = ID;
    m_sessionNo = 1;
    // The stored range gives way at once to the session's own.
    return OpenDevice([this] { NewSession(1); });
}

void TTrainingMiniController::Close()
{
    // A countdown left running would start recording in a later seance without a click.
    m_countdown.Stop();
    TMiniSessionController::Close();
}

bool TTrainingMiniController::Finish()
{
    FinishDevice();
    return QFileInfo::exists(m_sid + QStringLiteral("RR.bfd"));
}

// ---- sessions ----

void TTrainingMiniController::NewSession(int sesNo)
{
    m_isRecorded = false;
    m_dispRR = 0;
    m_startTime = -2;
    m_startText = TrainingTexts().BtnStart1;
    ClearGraph();
    ClearGraph2();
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
    if (m_view)
        m_view->RoseChanged();
}

void TTrainingMiniController::ClearGraph2()
{
    m_rrNum2 = 0;
    if (m_view)
        m_view->BarsCleared(1);
}

void TTrainingMiniController::CalcThreshold()
{
    const double th = double(TrimmedMeanRR(m_sdrr)) * (1 + 0.03 * double(Level));
    m_thresholdRR = float(th);
    const TRRRange range = ThresholdRRRange(th);
    m_rrMin = range.Min;
    m_rrMax = range.Max;
    ApplyScale();
}

void TTrainingMiniController::ThresholdDragged(float ms)
{
    if (!m_thresholdActive)
        return;
    m_thresholdRR = ms;
    Changed();
}

// ---- clicks and ticks ----

void TTrainingMiniController::StartClick()
{
    if (!m_reading)
        return;
    if (m_isRecorded) {
        AskToClose();
        return;
    }
    if (m_countdown.Running())
        return;
    m_countdown.Start();
    Changed();
}

void TTrainingMiniController::CountdownTick()
{
    if (!m_countdown.Running() || !m_reading)
        return;
    if (m_countdown.Tick(m_startText)) {
        m_startTime = -2;
        m_isRecorded = true;
        m_startText = TrainingTexts().BtnStart2;
        ClearGraph();
        ClearGraph2();
    }
    Changed();
}

bool TTrainingMiniController::CheckSessionStart(float pulseTime)
{
    if (m_startTime != -2)
        return true;
    m_startTime = pulseTime;
    return !m_isRecorded || CreateRRFile(SessionFilePrefix(m_sessionNo));
}

bool TTrainingMiniController::RecordBeat(float pulseValue, float pulseTime)
{
    if (!m_isRecorded)
        return true;
    if (!WriteRR(float(double(pulseTime - m_startTime) * 0.001), pulseValue))
        return false;
    m_sdrr.append(pulseValue);
    return true;
}

void TTrainingMiniController::AddRecentBar(float ms)
{
    if (m_rrNum2 >= 0 && m_rrNum2 < RecentBars && m_view)
        m_view->BarSet(1, m_rrNum2, ms);
    ++m_rrNum2;
    if (m_rrNum2 > RecentBars)
        ClearGraph2();
}

void TTrainingMiniController::ReadTick()
{
    if (!m_reading || !m_device)
        return;
    // The between-session box is up: its beats wait in the device for the next session.
    if (m_env.SesMessage && m_env.SesMessage->IsVisible())
        return;
    float pulseValue = 0, pulseTime = 0;
    while (m_device->Read(pulseValue, pulseTime)) {
        if (!(pulseValue > 0))
            continue;
        m_dispRR = pulseValue;
        PlayBeepIfEnabled();
        if (!CheckSessionStart(pulseTime) || !RecordBeat(pulseValue, pulseTime))
            return;
        const bool full = AddRhythmBar(pulseValue);
        AddRecentBar(pulseValue);
        if (full && m_isRecorded) {
            m_isRecorded = false;
            CloseRRFile();
            if (m_failed)
                return;
            ++m_sessionNo;
            if (m_sessionNo > TrainingSessionCount) {
                m_sessionNo = TrainingSessionCount;
                m_reading = false;
                break;
            }
            NewSession(m_sessionNo);
            Changed();
            if (m_env.SesMessage)
                m_env.SesMessage->ShowMessage();
            return;
        }
        if (m_sessionNo == 1 && m_isRecorded && !m_thresholdActive &&
            m_rrNum >= FirstThresholdBeats) {
            CalcThreshold();
            m_thresholdActive = true;
            if (m_view)
                m_view->MediaActivated();
        }
    }
    if (!EndReadTick(true, false) || CloseWhenEnded())
        return;
    if (m_isRecorded && m_thresholdActive && m_roses.Tick(RoseGreen(), m_roseCount) && m_view)
        m_view->RoseChanged();
    Changed();
}

} // namespace pulvex
