#pragma once
// One game seance without widgets: the signal and its beats as in the other seances,
// the game started on the user's click, every RR interval sent to it, and up to three
// trials recorded between the game's trial start and trial end messages. Its window
// drives it with a 100 ms read tick and the user's clicks.
#include "sessions/SessionController.h"
#include "sessions/game/DataExchange.h"
#include "sessions/game/GameMessages.h"
#include "sessions/game/GameProcess.h"

#include <QString>

#include <functional>

namespace pulvex {

// The game window draws the signal chart; the Mini form its RR bars.
class IGameView : public ISessionView {
public:
    // Bar i of the RR bars takes `ms`.
    virtual void RRBar(int /*i*/, float /*ms*/) {}
    // All bars back to 0.
    virtual void BarsCleared() {}
    // The game ended the seance: the program comes to the front before it closes.
    virtual void BringToFront() {}
};

struct TTrainingGameEnvironment : TSessionEnvironment {
    IGameMailbox* Reader = nullptr; // "BFB.DataFromGame"
    IGameMailbox* Writer = nullptr; // "BFB.DataToGame"
    IGameProcess* Game = nullptr;
    // The program folder the game lies in ("GAMES/Velorun/Rundale"); empty: AppDir.
    QString AppFolder;
    // The "DEVICE" value the game reads for the ECG device and the pulse oximeter: the
    // program's variant ("Pulvex" when empty). The RR-only device is always "Ravelin".
    QString DeviceName;
    // Stores the "DEVICE" value where the game finds it; none: the game's own settings.
    std::function<void(const QString& device)> WriteDeviceSetting;
    // The RR-only device's beat: interval and time in ms; false when none came.
    std::function<bool(TDeviceBase& device, float& PulseValue, float& PulseTime)> ReadMini;
};

// QSettings of "Kestrane"/"Rundale", key "BFB/DEVICE", written through before returning.
void WriteGameDeviceSetting(const QString& device);

class TTrainingGameController : public TSessionController {
public:
    static constexpr int TrialCount = 3;
    static constexpr int BarCount = 300; // the Mini form's bars

    explicit TTrainingGameController(TTrainingGameEnvironment env);

    void SetView(IGameView* view)
    {
        m_gameView = view;
        SetSessionView(view);
    }

    // Creates and opens the device of DeviceKind (the RR-only device for the Mini form),
    // loads the settings and empties both mailboxes. False (after the warning box, device
    // freed) when the device does not open.
    bool Begin(const QString& ID, const QString& nickName);
    // Trial files closed, reading stopped, device closed, the game asked to quit.
    void Close() override;
    bool Finish() override;

    void ReadTick() override;
    // Starts the game; while it runs, asks the window to close.
    void StartClick() override;
    // The Mini form's RR scale (ms).
    void SetRRScaleMin(float ms);
    void SetRRScaleMax(float ms);

    // The invisible cut-off edits: the ECG device's mains filter takes the second and the
    // first cut-off from their text; a text that is no number keeps the value.
    void SetMainsCutoffs(const QString& frequency2, const QString& frequency1);

    // ---- state the window shows ----
    bool IsGameRunning() const { return m_gameRunning; }
    int TrialCnt() const { return m_trialCnt; }
    bool IsTrialOpen() const { return m_dhRR >= 0; }
    QString StartButtonText() const;
    float RRScaleMin() const { return m_rrScaleMin; }
    float RRScaleMax() const { return m_rrScaleMax; }
    QString GameFileName() const;
    bool IsMini() const { return m_kind == dtMini; }

private:
    void LoadMoreScaleSettings() override;
    void SaveMoreScaleSettings(IParticipantSettings& s) override;
    void ApplyScale() override { ApplySignalScale(); }
    bool HasUsableRecording() const override { return m_isRecorded; }

    void ReadGameAndDevice();
    // Acts on every record of the poll in order; true when one of them ended the seance.
    bool TakeGameMessages();
    // A message to the game; a refused mailbox is reset and the message sent again.
    void SendToGame(const QByteArray& message);
    // The mailbox's header or a record was garbage: its Size word is reset and the
    // window told at the tick's end.
    void LinkRefused(IGameMailbox& box);
    // One box a seance; the seance goes on.
    void TellLinkRefused();
    // The game ended the seance: nothing more is read, the window closes.
    void EndByGame();
    void StartTrialRecording(int n);
    void StopTrialRecording() { CloseSessionFiles(); }
    bool IsGameProcessAlive() const { return m_gameEnv.Game && m_gameEnv.Game->IsAlive(); }
    void ReadSignal();
    void ReadMiniBeats();
    void ClearGraph();

    TTrainingGameEnvironment m_gameEnv;
    IGameView* m_gameView = nullptr;
    QString m_nickName;
    int m_trialCnt = 1;
    bool m_gameRunning = false;
    bool m_linkRefused = false;     // the link refused something since the seance began
    bool m_linkRefusedTold = false; // and the window said so
    float m_startTime = -1;
    float m_rrScaleMin = 300;
    float m_rrScaleMax = 1500;
    int m_rrNum = 0;
};

} // namespace pulvex
