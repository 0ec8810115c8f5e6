#pragma once
// The monitoring window of the RR-only device: a live rhythmogram, and from the
// click 301 intervals into the seance's "RR.bfd". Shows its controller's state.
#include "sessions/MiniSessionDialog.h"
#include "sessions/monitor/TrainingMonMiniController.h"

namespace pulvex {

class TfmTrainingMonMini : public TMiniSessionDialog, private IRROnlyView {
    Q_OBJECT
public:
    explicit TfmTrainingMonMini(QWidget* parent = nullptr);
    ~TfmTrainingMonMini() override;

    // One recording into the seance folder ID; TimeLimit has no effect. True when
    // an interval was stored.
    bool Execute(const QString& ID, const QString& TimeLimit);

    void SetEnvironment(TMiniSessionEnvironment env);
    TTrainingMonMiniController& Controller()
    {
        EnsureBuilt();
        return *m_ctl;
    }

    BarPlot* Chart1 = nullptr; // SeriesRR

protected:
    TMiniSessionController& SessionController() override { return *m_ctl; }
    void Refresh() override;
    void BuildWidgets() override;
    void BuildBody(QHBoxLayout* body) override;

private:
    void BarsCleared(int chart) override;
    void BarSet(int chart, int slot, float ms) override;
    void StateChanged() override { Refresh(); }
    void CloseRequested() override { CloseLater(); }
    void FormCreate();

    std::unique_ptr<TTrainingMonMiniController> m_ctl;
};

extern TfmTrainingMonMini* fmTrainingMonMini;

} // namespace pulvex
