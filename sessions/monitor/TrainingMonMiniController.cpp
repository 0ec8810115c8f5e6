#include "sessions/monitor/TrainingMonMiniController.h"

#include <QFile>

namespace pulvex {

TTrainingMonMiniController::TTrainingMonMiniController(TMiniSessionEnvironment env)
    : TMiniSessionController(std::move(env))
{
}

bool TTrainingMonMiniController::Begin(const QString& ID)
{
    CloseRRFile();
    m_isRecorded = false;
    m_startTime = -1;
    m_stored = 0;
    m_sid = ID;
    ClearGraph();
    return OpenDevice({});
}

bool TTrainingMonMiniController::Finish()
{
    const bool opened = m_isRecorded && !m_rrFile.isEmpty();
    FinishDevice();
    if (m_stored > 0)
        return true;
    // A click and a close without an interval leave no header-only seance file.
    if (opened && !m_failed)
        QFile::remove(m_rrFile);
    return false;
}

QString TTrainingMonMiniController::StartButtonText() const
{
    return m_isRecorded ? TrainingTexts().BtnStart2 : TrainingTexts().BtnStart1;
}

void TTrainingMonMiniController::StartClick()
{
    if (!m_reading)
        return;
    if (m_isRecorded) {
        AskToClose();
        return;
    }
    m_isRecorded = true;
    ClearGraph();
    if (!CreateRRFile(QString()))
        return;
    Changed();
}

void TTrainingMonMiniController::ReadTick()
{
    if (!m_reading || !m_device)
        return;
    float pulseValue = 0, pulseTime = 0;
    while (m_device->Read(pulseValue, pulseTime)) {
        if (!(pulseValue > 0))
            continue;
        PlayBeepIfEnabled();
        if (m_isRecorded) {
            if (m_startTime == -1)
                m_startTime = pulseTime;
            if (!WriteRR(float(double(pulseTime - m_startTime) * 0.001), pulseValue))
                return;
        }
        // The 301st interval of a recording is stored and has no bar.
        if (AddRhythmBar(pulseValue) && m_isRecorded) {
            m_reading = false;
            break;
        }
    }
    if (!EndReadTick(true, false) || CloseWhenEnded())
        return;
    Changed();
}

} // namespace pulvex
