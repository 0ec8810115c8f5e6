#include "sessions/MiniSessionController.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "shell/Paths.h"

#include <QDir>

#include <algorithm>

namespace pulvex {

namespace {

const QString kRRMinimum = QStringLiteral("Training.Scale.RR.Minimum");
const QString kRRMaximum = QStringLiteral("Training.Scale.RR.Maximum");

} // namespace

TMiniSessionController::TMiniSessionController(TMiniSessionEnvironment env)
    : m_env(std::move(env))
{
}

TMiniSessionController::~TMiniSessionController()
{
    CloseRRFile();
}

void TMiniSessionController::Changed()
{
    if (m_view)
        m_view->StateChanged();
}

bool TMiniSessionController::OpenDevice(const std::function<void()>& beforeOpen)
{
    m_failed = false;
    m_device = m_env.CreateDevice ? m_env.CreateDevice() : std::make_unique<TDeviceMini>();
    LoadSettings();
    if (beforeOpen)
        beforeOpen();
    if (!m_device || !m_device->Open()) {
        ShowMessage(MsgKind::Warning, QString(), TrainingTexts().DeviceInitError, mbCancel);
        m_device.reset();
        return false;
    }
    m_reading = true;
    Changed();
    return true;
}

void TMiniSessionController::Close()
{
    m_reading = false;
    if (m_device)
        m_device->Close();
    CloseRRFile();
    Changed();
}

void TMiniSessionController::FinishDevice()
{
    if (m_reading || m_dhRR >= 0)
        Close();
    m_device.reset();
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
    m_rrFile = m_sid + prefix + QStringLiteral("RR.bfd");
    if (m_env.Files) {
        m_dhRR = m_env.Files->Create(m_sid, prefix + QStringLiteral("RR"));
        if (m_dhRR < 0) {
            StopOnFileFailure(m_rrFile, false);
            return false;
        }
    }
    SeanceStartTime = m_env.Now ? m_env.Now() : QDateTime::currentDateTime();
    return true;
}

bool TMiniSessionController::WriteRR(float t, float ms)
{
    if (!m_env.Files) {
        ++m_stored;
        return true;
    }
    if (m_dhRR < 0 || !m_env.Files->Write(m_dhRR, ms, t)) {
        StopOnFileFailure(m_rrFile, m_stored > 0);
        return false;
    }
    ++m_stored;
    return true;
}

bool TMiniSessionController::FlushRR()
{
    if (m_dhRR < 0 || !m_env.Files || m_env.Files->Flush(m_dhRR))
        return true;
    StopOnFileFailure(m_rrFile, false);
    return false;
}

void TMiniSessionController::CloseRRFile()
{
    if (m_dhRR < 0)
        return;
    const int h = m_dhRR;
    m_dhRR = -1;
    if (m_env.Files && !m_env.Files->Close(h))
        StopOnFileFailure(m_rrFile, false);
}

void TMiniSessionController::StopOnFileFailure(const QString& file, bool kept)
{
    if (m_failed)
        return;
    m_failed = true;
    const bool wasReading = m_reading;
    m_reading = false;
    CloseRRFile();
    Changed();
    const TTrainingCommonTexts& t = TrainingTexts();
    ShowMessage(MsgKind::Error, QString(),
                SafeFormat(t.FileError, QDir::toNativeSeparators(file)) + QStringLiteral("\r\n") +
                    (kept ? t.RecordingKept : t.RecordingNone),
                mbOK);
    if (wasReading && m_view)
        m_view->CloseRequested();
}

} // namespace pulvex
