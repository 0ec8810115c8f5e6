#pragma once
// The game seance window of the RR-only device: the last 300 RR intervals as bars
// instead of a signal; otherwise the game seance of the other devices.
#include "sessions/SessionDialog.h"
#include "sessions/game/fmTrainingGame.h"

namespace pulvex {

class BarPlot;

class TfmTrainingGameMini : public TSessionDialog, private IGameView {
    Q_OBJECT
public:
    explicit TfmTrainingGameMini(QWidget* parent = nullptr);
    ~TfmTrainingGameMini() override;

    bool Execute(const QString& ID, const QString& ANickName);
    void SetEnvironment(TTrainingGameEnvironment env);
    TTrainingGameController& Controller()
    {
        EnsureBuilt();
        return *m_ctl;
    }

    BarPlot* SeriesRR = nullptr;

protected:
    TSessionController& SessionController() override { return *m_ctl; }
    void Refresh() override;
    void BuildWidgets() override;
    void BuildBody(QHBoxLayout* body) override;
    void AddHeaderLeading(QWidget* header, QHBoxLayout* row) override;
    void AddScaleGroups(QFrame* panel, QVBoxLayout* column) override;

private:
    // IGameView
    void RRBar(int i, float ms) override;
    void BarsCleared() override;
    void StateChanged() override;
    void CloseRequested() override;
    void BringToFront() override;

    void FormCreate();

    TGameLink m_link;
    std::unique_ptr<TTrainingGameController> m_ctl;
    QString m_chartTitle;
};

extern TfmTrainingGameMini* fmTrainingGameMini;

} // namespace pulvex
