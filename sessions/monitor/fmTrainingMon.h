#pragma once
// The monitoring window: finds the attached device, shows its signal live and
// records one timed stretch of it. Shows the monitoring controller's state.
#include "sessions/SessionDialog.h"
#include "sessions/monitor/TrainingMonController.h"

namespace pulvex {

class TfmTrainingMon : public TSessionDialog, private IMonitorView {
    Q_OBJECT
public:
    explicit TfmTrainingMon(QWidget* parent = nullptr);
    ~TfmTrainingMon() override;

    // One monitoring seance of TimeLimit ("mm:ss") into the seance folder ID.
    // True when the recording really started; false when no device opened or
    // nothing was recorded.
    bool Execute(const QString& ID, const QString& TimeLimit);

    // The program's device objects, files and participant record by default; tests
    // give their own before Execute.
    void SetEnvironment(TTrainingMonEnvironment env);
    TTrainingMonController& Controller()
    {
        EnsureBuilt();
        return *m_ctl;
    }

protected:
    TSessionController& SessionController() override { return *m_ctl; }
    void Refresh() override;
    void BuildWidgets() override;
    void BuildBody(QHBoxLayout* body) override;
    void AddScaleGroups(QFrame* panel, QVBoxLayout* column) override;

private:
    // IMonitorView
    void ChartsReset() override;
    void SignalPoint(float t, float value) override;
    void BeatPoint(float t, float value) override;
    void SignalSwept() override;
    void StateChanged() override;
    void CloseRequested() override;

    void FormCreate();

    std::unique_ptr<TTrainingMonController> m_ctl;
    QString m_chartTitle; // the design-time title, default of its lookups
};

extern TfmTrainingMon* fmTrainingMon;

} // namespace pulvex
