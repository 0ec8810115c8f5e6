#include "sessions/MiniSessionController.h"

#include "platform/core/RtlText.h"
#include "shell/Paths.h"

#include <algorithm>

namespace pulvex {

namespace {

const QString kRRMinimum = QStringLiteral("Training.Scale.RR.Minimum");
const QString kRRMaximum = QStringLiteral("Training.Scale.RR.Maximum");

} // namespace

// No silence rule: the RR-only device brings a beat a second or less, so a quiet tick
// says nothing, and no clock is needed.
TMiniSessionController::TMiniSessionController(TMiniSessionEnvironment env)
    : TSeanceLife(env.Files, {}), m_env(std::move(env))
{
}

TMiniSessionController::~TMiniSessionController() = default;

void TMiniSessionController::Changed()
{
    if (m_view)
        m_view->StateChanged();
}

void TMiniSessionController::AskToClose()
{
    if (m_view)
        m_view->CloseRequested();
}

bool TMiniSessionController::OpenDevice(const std::function<void()>& beforeOpen)
{
    m_failed = false;
    m_device = m_env.CreateDevice ? m_env.CreateDevice() : std::make_unique<TDeviceMini>();
    LoadSettings();
    if (beforeOpen)
        beforeOpen();
    if (!StartReading())
        return false;
    Changed();
    return true;
}

// ---- settings and scale ----

void TMiniSessionController::LoadSettings()
{
    const auto get = [this](const QString& key) {
        return m_env.Settings ? m_env.Settings->GetValue(key) : QString();
    };
    m_isScaleSetup = true;
    m_rrMin = DotTextToFloatDef(get(kRRMinimum), 300);
    m_rrMax = DotTextToFloatDef(get(kRRMaximum), 1500);
    m_isScaleSetup = false;
    ApplyScale();
}

void TMiniSessionController::SaveSettings()
{
    if (!m_env.Settings)
        return;
    m_env.Settings->SetValue(kRRMinimum, FloatToDotText(m_rrMin));
    m_env.Settings->SetValue(kRRMaximum, FloatToDotText(m_rrMax));
    m_env.Settings->Update();
}

void TMiniSessionController::ApplyScale()
{
    if (m_isScaleSetup)
        return;
    m_axisMin = std::min(m_rrMin, m_rrMax);
    m_axisMax = std::max(m_rrMin, m_rrMax);
    Changed();
}

void TMiniSessionController::SetRRMin(float ms)
{
    m_rrMin = ms;
    ApplyScale();
}

void TMiniSessionController::SetRRMax(float ms)
{
    m_rrMax = ms;
    ApplyScale();
}

// ---- bars ----

void TMiniSessionController::ClearGraph()
{
    m_rrNum = 0;
    if (m_view)
        m_view->BarsCleared(0);
}

bool TMiniSessionController::AddRhythmBar(float ms)
{
    if (m_rrNum >= 0 && m_rrNum < RhythmBars && m_view)
        m_view->BarSet(0, m_rrNum, ms);
    ++m_rrNum;
    if (m_rrNum <= RhythmBars)
        return false;
    ClearGraph();
    return true;
}

void TMiniSessionController::PlayBeepIfEnabled()
{
    if (m_playBeep && m_env.Beep)
        m_env.Beep();
}

// ---- the RR file ----

bool TMiniSessionController::CreateRRFile(const QString& prefix)
{
    CloseRRFile();
    m_stored = 0;
    if (!CreateSessionFile(m_dhRR, m_rrFile, prefix + QStringLiteral("RR"))) {
        StopOnFileFailure(true);
        return false;
    }
    SeanceStartTime = m_env.Now ? m_env.Now() : QDateTime::currentDateTime();
    return true;
}

bool TMiniSessionController::WriteRR(float t, float ms)
{
    if (!WriteRecord(m_dhRR, m_rrFile, ms, t)) {
        StopOnFileFailure(true);
        return false;
    }
    ++m_stored;
    return true;
}

void TMiniSessionController::CloseRRFile()
{
    if (m_dhRR < 0)
        return;
    CloseSessionFiles();
    StopOnFileFailure(true);
}

} // namespace pulvex
