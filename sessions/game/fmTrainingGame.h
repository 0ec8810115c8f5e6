#pragma once
// The game seance window: shows the signal with its beats while the participant plays
// the external game, which it starts. Its two mailboxes are opened when the program
// starts and stay open for its whole run.
#include "sessions/SessionDialog.h"
#include "sessions/game/TrainingGameController.h"

class QLineEdit;

namespace pulvex {

// The two mailboxes and the game process of a game window, owned by it.
struct TGameLink {
    TDataExchange DataReader; // "BFB.DataFromGame"
    TDataExchange DataWriter; // "BFB.DataToGame"
    TRunProgramGame Process;
    void Open();
};

class TfmTrainingGame : public TSessionDialog, private IGameView {
    Q_OBJECT
public:
    explicit TfmTrainingGame(QWidget* parent = nullptr);
    ~TfmTrainingGame() override;

    // One game seance into the seance folder ID for the player ANickName; true when
    // a trial file took a record.
    bool Execute(const QString& ID, const QString& ANickName);

    // The program's device objects, files, mailboxes and game by default; tests give
    // their own before Execute. Unset mailboxes and game are the window's own.
    void SetEnvironment(TTrainingGameEnvironment env);
    TTrainingGameController& Controller()
    {
        EnsureBuilt();
        return *m_ctl;
    }
    // "Pulvex", or "Netvex" for the online variant: what the game is told.
    static void SetDeviceName(const QString& name);

    // Cut-off frequencies of the mains filter; hidden, as nothing sets them.
    QLineEdit* sEdit1 = nullptr;
    QLineEdit* sEdit2 = nullptr;

protected:
    TSessionController& SessionController() override { return *m_ctl; }
    void Refresh() override;
    void BuildWidgets() override;
    void BuildBody(QHBoxLayout* body) override;
    void AddHeaderLeading(QWidget* header, QHBoxLayout* row) override;
    void AddScaleGroups(QFrame* panel, QVBoxLayout* column) override;

private:
    // IGameView
    void ChartsReset() override;
    void SignalPoint(float t, float value) override;
    void BeatPoint(float t, float value) override;
    void SignalSwept() override;
    void StateChanged() override;
    void CloseRequested() override;
    void BringToFront() override;

    void FormCreate();
    void sEdit1Change();

    TGameLink m_link;
    std::unique_ptr<TTrainingGameController> m_ctl;
    QString m_chartTitle;
};

extern TfmTrainingGame* fmTrainingGame;

// What the game link needs of the program besides the session's own boundaries.
void FillGameEnvironment(TTrainingGameEnvironment& env, TGameLink& link);

} // namespace pulvex
