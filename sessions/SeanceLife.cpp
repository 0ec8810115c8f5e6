#include "sessions/SeanceLife.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "sessions/TrainingCommon.h"

#include <QDir>
#include <QElapsedTimer>

namespace pulvex {

TSeanceLife::TSeanceLife(ISessionFiles* files, std::function<qint64()> clockMs)
    : m_files(files), m_clockMs(std::move(clockMs))
{
}

TSeanceLife::~TSeanceLife()
{
    CloseSessionFiles();
}

// ---- the start and the end ----

bool TSeanceLife::StartReading()
{
    TDeviceBase* device = SeanceDevice();
    if (!device || !device->Open()) {
        ShowMessage(MsgKind::Warning, QString(), DeviceInitMessage(), mbCancel);
        ReleaseDevice();
        return false;
    }
    BeginReading();
    return true;
}

void TSeanceLife::BeginReading()
{
    m_failed = false;
    m_failedFile.clear();
    m_reading = true;
    DeviceHeard();
}

void TSeanceLife::Close()
{
    const bool recording = m_dhECG >= 0 || m_dhRR >= 0;
    m_reading = false;
    if (TDeviceBase* device = SeanceDevice())
        device->Close();
    CloseSessionFiles();
    StopOnFileFailure(recording);
    Changed();
}

void TSeanceLife::FinishDevice()
{
    if (m_reading || m_dhECG >= 0 || m_dhRR >= 0)
        Close();
    ReleaseDevice();
}

// ---- files ----

bool TSeanceLife::CreateSessionFile(int& handle, QString& path, const QString& name)
{
    path = m_sid + name + QStringLiteral(".bfd");
    if (!m_files)
        return true;
    handle = m_files->Create(m_sid, name);
    if (handle >= 0)
        return true;
    if (!FileFailed())
        m_failedFile = path;
    return false;
}

void TSeanceLife::CloseSessionFiles()
{
    if (!m_files)
        return;
    if (m_dhECG >= 0 && !m_files->Close(m_dhECG) && !FileFailed())
        m_failedFile = m_ecgFile;
    m_dhECG = -1;
    if (m_dhRR >= 0 && !m_files->Close(m_dhRR) && !FileFailed())
        m_failedFile = m_rrFile;
    m_dhRR = -1;
}

bool TSeanceLife::FlushSessionFiles()
{
    if (!m_files)
        return true;
    // Both flush whatever the other did; the first failure is the one told.
    bool ok = true;
    if (m_dhECG >= 0 && !m_files->Flush(m_dhECG)) {
        ok = false;
        if (!FileFailed())
            m_failedFile = m_ecgFile;
    }
    if (m_dhRR >= 0 && !m_files->Flush(m_dhRR)) {
        ok = false;
        if (!FileFailed())
            m_failedFile = m_rrFile;
    }
    return ok;
}

bool TSeanceLife::WriteRecord(int handle, const QString& path, float value, float time)
{
    if (!m_files)
        return true;
    if (FileFailed())
        return false;
    if (!m_files->Write(handle, value, time)) {
        m_failedFile = path;
        return false;
    }
    return true;
}

// ---- the read tick's end ----

bool TSeanceLife::EndReadTick(bool readAny, bool watchSilence)
{
    const bool ended = !m_reading;
    FlushSessionFiles();
    if (FileFailed()) {
        StopOnFileFailure(true);
        // A seance this tick ended reads no more, so the box alone would not close it.
        if (ended)
            AskToClose();
        return false;
    }
    return ended || !watchSilence || !DeviceWentSilent(readAny);
}

bool TSeanceLife::CloseWhenEnded()
{
    if (m_reading)
        return false;
    Changed();
    AskToClose();
    return true;
}

qint64 TSeanceLife::ClockMs() const
{
    if (m_clockMs)
        return m_clockMs();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool TSeanceLife::DeviceWentSilent(bool readAny)
{
    if (readAny) {
        DeviceHeard();
        return false;
    }
    if (ClockMs() - m_lastSampleMs < DeviceSilenceMs)
        return false;
    StopOnFailure(TrainingTexts().DeviceLost, m_dhECG >= 0 || m_dhRR >= 0);
    return true;
}

// ---- failures ----

void TSeanceLife::StopOnFileFailure(bool recording)
{
    if (FileFailed())
        StopOnFailure(SafeFormat(TrainingTexts().FileError, QDir::toNativeSeparators(m_failedFile)),
                      recording);
}

void TSeanceLife::StopOnFailure(const QString& why, bool recording)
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
    if (wasReading)
        AskToClose();
}

} // namespace pulvex
