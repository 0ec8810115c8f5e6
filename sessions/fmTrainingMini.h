#pragma once
// The biofeedback training window of the RR-only device: the rhythmogram, the
// recent beats against the threshold and the growing rose. Shows the RR-only
// training controller's state.
#include "sessions/MiniSessionDialog.h"
#include "sessions/RosePictures.h"
#include "sessions/TrainingMiniController.h"

class QTabWidget;

namespace pulvex {

class TfmTrainingMini : public TMiniSessionDialog, private IRROnlyView {
    Q_OBJECT
public:
    explicit TfmTrainingMini(QWidget* parent = nullptr);
    ~TfmTrainingMini() override;

    // One seance of up to six sessions of 301 beats into the seance folder ID; the
    // other arguments are accepted and have no effect. True when ID + "RR.bfd" exists.
    bool Execute(const QString& ID, const QString& TimeLimit, const QString& BaseTimelimit,
                 float SesLevel);

    // The program's device, files and participant record by default; tests give
    // their own before Execute.
    void SetEnvironment(TMiniSessionEnvironment env);
    TTrainingMiniController& Controller()
    {
        EnsureBuilt();
        return *m_ctl;
    }
    void SetCountdownInterval(int ms) { Timer2.setInterval(ms); }

    QLabel* sLabelFX11 = nullptr;
    QTabWidget* sPageControl1 = nullptr;
    QWidget* tsMonitoring = nullptr;
    QWidget* tsMedia = nullptr;
    BarPlot* Chart1 = nullptr;     // SeriesRR: the rhythmogram
    BarPlot* ChartBarRR = nullptr; // SeriesBarRR: the recent beats
    QWidget* PaintBox1 = nullptr;
    QLabel* LFlowersCnt = nullptr;
    QLabel* ImgRose = nullptr;
    QTimer Timer2;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    TMiniSessionController& SessionController() override { return *m_ctl; }
    void FormClose() override;
    void Refresh() override;
    void BuildWidgets() override;
    void AttachController() override;
    void BuildBody(QHBoxLayout* body) override;
    void AddHeaderLeading(QWidget* header, QHBoxLayout* row) override;

private:
    // IRROnlyView
    void BarsCleared(int chart) override;
    void BarSet(int chart, int slot, float ms) override;
    void StateChanged() override { Refresh(); }
    void MediaActivated() override;
    void RoseChanged() override;
    void CloseRequested() override { CloseLater(); }

    void FormCreate();
    BarPlot* Bars(int chart) const { return chart == 0 ? Chart1 : ChartBarRR; }

    std::unique_ptr<TTrainingMiniController> m_ctl;
    QString m_picsDir;
    TRoseIndicator m_roseIndicator;
    QLabel* sLabelFX12 = nullptr; // "Выращено цветков"
    int ChartThreshRR1 = 0;
    int ChartThreshRR2 = 0;
};

extern TfmTrainingMini* fmTrainingMini;

} // namespace pulvex
