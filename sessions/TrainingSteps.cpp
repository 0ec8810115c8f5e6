#include "sessions/TrainingSteps.h"

namespace pulvex {

bool TStartCountdown::Tick(QString& buttonText)
{
    --m_tag;
    buttonText = QString::number(m_tag);
    if (m_tag >= 1)
        return false;
    m_running = false;
    return true;
}

QString SessionFilePrefix(int sesNo)
{
    return sesNo == 1 ? QString() : QString::number(sesNo) + u'_';
}

TRRRange ThresholdRRRange(double th)
{
    const double lo = 0.5 * th;
    const double hi = 1.5 * th;
    return {float(lo >= 300 ? lo : 300), float(hi <= 1700 ? hi : 1700)};
}

bool TRoseGame::Tick(bool aboveThreshold, int roseCount)
{
    if (aboveThreshold)
        ++m_rrCounter;
    if (m_rrCounter < TicksPerRose)
        return false;
    ++m_roseIndex;
    m_rrCounter -= TicksPerRose;
    if (m_roseIndex >= roseCount) {
        m_roseIndex = 0;
        ++m_flowers;
    }
    return true;
}

} // namespace pulvex
