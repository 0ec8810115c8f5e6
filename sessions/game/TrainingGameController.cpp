/*
 * Runs a game biofeedback seance. Each tick it reads the device, records beats into per-trial
 * files (RR only on the mini device, signal and beats otherwise) and sends each beat's RR to the
 * game through a mailbox. The game's messages start and end trials and can end the seance. Begin
 * resets state and clears both mailboxes, StartClick launches the game, and each tick polls the
 * game before the device, so a trial boundary applies before that tick's beats are written. When a
 * mailbox refuses, it is cleared, the send is retried once, and the user is warned a single time.
 */
#include "sessions/game/TrainingGameController.h"

#include "acquisition/devices/Device.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/SafeFormat.h"
#include "shell/Paths.h"

#include <QDir>
#include <QSettings>

#include <cmath>

namespace pulvex {

namespace {

const QString kRRScaleMinimum = QStringLiteral("Training.Scale.RR.Minimum");
const QString kRRScaleMaximum = QStringLiteral("Training.Scale.RR.Maximum");
const QString kTrialName = QStringLiteral("BFB.CURRENT.TRIAL");
const QString kTrialEnd = QStringLiteral("\"\";");
const QString kControlState = QStringLiteral("CONTROL.STATE");

} // namespace

void WriteGameDeviceSetting(const QString& device)
{
    // These are the settings the game reads; sync writes them out at once, because the game reads
    // them as soon as it starts.
    QSettings s(QStringLiteral("Kestrane"), QStringLiteral("Rundale"));
    s.setValue(QStringLiteral("BFB/DEVICE"), device);
    // The game reads it as soon as it starts.
    s.sync();
}

TTrainingGameController::TTrainingGameController(TTrainingGameEnvironment env)
    : TSessionController(env), m_gameEnv(std::move(env))
{
}

QString TTrainingGameController::GameFileName() const
{
    // An empty AppFolder in the environment means the program's own folder.
    const QString app = m_gameEnv.AppFolder.isEmpty() ? AppDir : m_gameEnv.AppFolder;
    return app + QStringLiteral("GAMES/Velorun/Rundale");
}

// ---- seance ----

bool TTrainingGameController::Begin(const QString& ID, const QString& nickName)
{
    // Begin may run again on the same controller, so files from an earlier seance are closed
    // first.
    CloseSessionFiles();
    m_reading = false;
    m_isRecorded = false;
    m_startTime = -1;
    m_sid = ID;
    m_nickName = nickName;
    m_lastBeatRR = 0;
    m_signalAxisMin = 0;
    m_kind = DeviceKind;
    // Without a device factory m_device stays null, and ReadTick then does nothing.
    m_device = m_env.Devices.Create ? m_env.Devices.Create(m_kind) : nullptr;
    if (m_view)
        m_view->ChartsReset();
    ClearGraph();
    LoadSettings();
    ApplyInvert();
    // When reading cannot start, Begin returns false before the trial counter and the link flags
    // are reset.
    if (!StartReading())
        return false;
    m_trialCnt = 1;
    m_gameRunning = false;
    m_linkRefused = m_linkRefusedTold = false;
    m_minV = m_maxV = 0;
    // Clearing both mailboxes drops anything left over from an earlier seance.
    if (m_gameEnv.Reader)
        m_gameEnv.Reader->Clear();
    if (m_gameEnv.Writer)
        m_gameEnv.Writer->Clear();
    Changed();
    return true;
}

void TTrainingGameController::Close()
{
    TSessionController::Close();
    // The exit message is sent after the base Close, and the game is then handed over to be reaped
    // once it ends; it is never killed.
    SendToGame(GameExitMessage());
    if (m_gameEnv.Game)
        m_gameEnv.Game->ReapWhenEnded();
}

bool TTrainingGameController::Finish()
{
    FinishDevice();
    return m_isRecorded;
}

// ---- settings ----

void TTrainingGameController::LoadMoreScaleSettings()
{
    if (!IsMini())
        return;
    // 300 and 1500 ms are the defaults used when the settings are missing.
    m_rrScaleMin = DotTextToFloatDef(Setting(kRRScaleMinimum), 300);
    m_rrScaleMax = DotTextToFloatDef(Setting(kRRScaleMaximum), 1500);
}

void TTrainingGameController::SaveMoreScaleSettings(IParticipantSettings& s)
{
    if (!IsMini())
        return;
    s.SetValue(kRRScaleMinimum, FloatToDotText(m_rrScaleMin));
    s.SetValue(kRRScaleMaximum, FloatToDotText(m_rrScaleMax));
}

void TTrainingGameController::SetRRScaleMin(float ms)
{
    m_rrScaleMin = ms;
    Changed();
}

void TTrainingGameController::SetRRScaleMax(float ms)
{
    m_rrScaleMax = ms;
    Changed();
}

void TTrainingGameController::SetMainsCutoffs(const QString& frequency2, const QString& frequency1)
{
    // Only a TDevice has the F1 filter; for any other device the call does nothing.
    auto* ecg = dynamic_cast<TDevice*>(m_device.get());
    if (!ecg)
        return;
    double v = 0;
    // Each frequency is applied only when its text parses, and an unparsed one leaves the filter's
    // value as it was.
    if (TryDotTextToDouble(frequency2, v))
        ecg->F1.SetFrequency2(v);
    if (TryDotTextToDouble(frequency1, v))
        ecg->F1.SetFrequency1(v);
}

// ---- the game ----

QString TTrainingGameController::StartButtonText() const
{
    return m_gameRunning ? TrainingTexts().BtnStart2 : TrainingTexts().BtnStart1;
}

void TTrainingGameController::StartClick()
{
    if (!m_reading)
        return;
    // A second press while the game runs asks to close the seance instead of starting another
    // game.
    if (m_gameRunning) {
        AskToClose();
        return;
    }
    // The device name the game reads is fixed for the mini device. Otherwise it is the
    // environment's DeviceName, or "Pulvex" when that is empty.
    const QString device = IsMini()                         ? QStringLiteral("Ravelin")
                           : m_gameEnv.DeviceName.isEmpty() ? QStringLiteral("Pulvex")
                                                            : m_gameEnv.DeviceName;
    if (m_gameEnv.WriteDeviceSetting)
        m_gameEnv.WriteDeviceSetting(device);
    else
        WriteGameDeviceSetting(device);
    // The game's data folder is emptied before every start.
    EmptyGameDataFolder(m_gameEnv.AppFolder.isEmpty() ? AppDir : m_gameEnv.AppFolder);
    const QString file = GameFileName();
    // With no game object, or a failed start, an error names the file. Reading goes on with no
    // game running.
    if (!m_gameEnv.Game || !m_gameEnv.Game->Start(file)) {
        ShowMessage(MsgKind::Error, QString(),
                    SafeFormat(TrainingTexts().GameStartError, QDir::toNativeSeparators(file)),
                    mbCancel);
        return;
    }
    m_gameRunning = true;
    // On the mini device the bars restart with the game, so the chart shows only beats sent to the
    // game.
    if (IsMini())
        ClearGraph();
    Changed();
}

void TTrainingGameController::EndByGame()
{
    // Reading stops before the close question, so no tick reads the device while it is asked.
    m_reading = false;
    if (m_gameView)
        m_gameView->BringToFront();
    AskToClose();
}

void TTrainingGameController::LinkRefused(IGameMailbox& box)
{
    m_linkRefused = true;
    // A Size word left beyond the area would block the link for the rest of the seance.
    box.Clear();
}

void TTrainingGameController::SendToGame(const QByteArray& message)
{
    if (!m_gameEnv.Writer)
        return;
    m_gameEnv.Writer->Send(message);
    // There is a single retry after the clear. If it is refused again, the message is lost, and
    // m_linkRefused is already set.
    if (!m_gameEnv.Writer->Refused())
        return;
    LinkRefused(*m_gameEnv.Writer);
    m_gameEnv.Writer->Send(message);
}

void TTrainingGameController::TellLinkRefused()
{
    // The warning appears at most once per seance, because Begin resets both flags.
    if (!m_linkRefused || m_linkRefusedTold)
        return;
    m_linkRefusedTold = true;
    // The seance goes on: what the trials hold stays, and later ones are recorded.
    ShowMessage(MsgKind::Warning, QString(), TrainingTexts().GameLinkRefused, mbOK);
}

bool TTrainingGameController::TakeGameMessages()
{
    QByteArray ms;
    if (!m_gameEnv.Reader)
        return false;
    if (!m_gameEnv.Reader->Recv(ms)) {
        if (m_gameEnv.Reader->Refused())
            LinkRefused(*m_gameEnv.Reader);
        return false;
    }
    bool whole = true;
    const QList<QByteArrayView> records = SplitMailboxRecords(ms, &whole);
    // What follows a length past the received bytes cannot be placed: the records
    // before it still count.
    if (!whole)
        m_linkRefused = true;
    // Every record in order: a trial end and the next start may well share one poll.
    for (QByteArrayView record : records) {
        for (const TGameLine& line : ParseGameMessage(record)) {
            if (line.Name == kTrialName) {
                if (line.Value == kTrialEnd) {
                    StopTrialRecording();
                    StopOnFileFailure(true);
                    // With TrialCount 3, the end of the third trial makes m_trialCnt 4 and ends
                    // the seance.
                    if (++m_trialCnt > TrialCount) {
                        EndByGame();
                        return true;
                    }
                } else {
                    // A new trial resets the time origin, so its times count from its own first
                    // sample.
                    m_startTime = -1;
                    StartTrialRecording(m_trialCnt);
                }
                // A file failure stops the remaining lines from being handled.
                if (m_failed)
                    return true;
            } else if (line.Name == kControlState) {
                if (line.Value == QStringLiteral("EXIT;")) {
                    EndByGame();
                    return true;
                }
                if (line.Value == QStringLiteral("LOAD;"))
                    SendToGame(GameSetupMessage(m_nickName));
            }
        }
    }
    // Changed runs only when no message ended the seance. Returning false lets the caller go on to
    // read the device.
    Changed();
    return false;
}

void TTrainingGameController::StartTrialRecording(int n)
{
    StopTrialRecording();
    // Trial 1's files carry no prefix and trial 2's carry "2_", giving for example "2_RR".
    const QString prefix = n == 1 ? QString() : QString::number(n) + u'_';
    if (IsMini()) {
        m_signalWritten = 0;
        // SeanceStartTime is set only when the RR file was actually created.
        if (CreateSessionFile(m_dhRR, m_rrFile, prefix + QStringLiteral("RR")))
            SeanceStartTime = m_env.Now ? m_env.Now() : QDateTime::currentDateTime();
    } else {
        OpenSessionFiles(prefix);
    }
    StopOnFileFailure(true);
}

// ---- the tick ----

void TTrainingGameController::ReadTick()
{
    if (!m_reading || !m_device)
        return;
    ReadGameAndDevice();
    // Last: the box's own event loop may run further ticks.
    TellLinkRefused();
}

void TTrainingGameController::ReadGameAndDevice()
{
    // A game that ended by itself stops reading, and the window closes once that is done.
    if (m_gameRunning && !IsGameProcessAlive()) {
        m_gameRunning = false;
        m_reading = false;
        CloseWhenEnded();
        return;
    }
    if (TakeGameMessages())
        return;
    if (IsMini())
        ReadMiniBeats();
    else
        ReadSignal();
}

void TTrainingGameController::ReadSignal()
{
    float time = -1, ecgValue = 0, pulseValue = -1, pulseTime = 0, pulseECGValue = 0;
    bool readAny = false;
    // No window messages are processed in this loop, so nothing closes the trial's
    // files while a sample is being written.
    while (m_device->Read(time, ecgValue, pulseValue, pulseTime, pulseECGValue)) {
        readAny = true;
        if (m_startTime == -1) {
            m_startTime = time;
            m_signalAxisMin = 0;
            if (m_view)
                m_view->ChartsReset();
        }
        const float t = time - m_startTime;
        m_lastT = t;
        // An open ECG file handle (not negative) means a trial is being recorded.
        const bool recording = m_dhECG >= 0;
        // The signal first: a beat is never stored past the last stored sample.
        if (recording) {
            if (!WriteSignal(t, ecgValue))
                break;
            m_isRecorded = true;
        }
        if (pulseValue > 0) {
            if (!TakeBeat(pulseTime - m_startTime, pulseValue, pulseECGValue, m_dhRR >= 0))
                break;
            if (m_dhRR >= 0)
                m_isRecorded = true;
            // The value is converted to whole milliseconds, so 0.8125 gives 813.
            if (m_gameRunning)
                SendToGame(GameRRMessage(std::llround(double(pulseValue) * 1000)));
        }
        if (m_view)
            m_view->SignalPoint(t, ecgValue);
        SweepSignal(t, ecgValue, m_scaleAuto);
    }
    if (!EndReadTick(readAny, true))
        return;
    Changed();
}

void TTrainingGameController::ReadMiniBeats()
{
    float pulseValue = 0, pulseTime = 0;
    while (m_gameEnv.ReadMini && m_gameEnv.ReadMini(*m_device, pulseValue, pulseTime)) {
        // Zero, negative and NaN values are all skipped, because the test is written as not
        // greater than zero.
        if (!(pulseValue > 0))
            continue;
        if (m_playBeep && m_env.Beep)
            m_env.Beep();
        // The mini device gives RR in milliseconds, and it is kept in seconds here.
        m_lastBeatRR = pulseValue * 0.001f;
        if (m_gameRunning) {
            // The time origin is the first beat after the game started, and record times are in
            // seconds from it.
            if (m_startTime == -1)
                m_startTime = pulseTime;
            if (m_dhRR >= 0) {
                if (!WriteRecord(m_dhRR, m_rrFile, pulseValue, (pulseTime - m_startTime) * 0.001f))
                    break;
                m_isRecorded = true;
            }
            SendToGame(GameRRMessage(std::llround(double(pulseValue))));
        }
        if (m_rrNum < BarCount && m_gameView)
            m_gameView->RRBar(m_rrNum, pulseValue);
        // Once the beat count passes BarCount, the chart and the counter start over.
        if (++m_rrNum > BarCount)
            ClearGraph();
    }
    // No silence rule: the RR-only device brings a beat a second or less, so a quiet
    // tick says nothing.
    if (!EndReadTick(true, false))
        return;
    Changed();
}

void TTrainingGameController::ClearGraph()
{
    m_rrNum = 0;
    if (m_gameView)
        m_gameView->BarsCleared();
}

} // namespace pulvex
