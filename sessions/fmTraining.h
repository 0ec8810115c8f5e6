#pragma once
// The biofeedback training window: shows the session controller's state, the live
// signal, the smoothed RR against the threshold and the growing rose.
#include "sessions/RosePictures.h"
#include "sessions/SessionDialog.h"
#include "sessions/TrainingController.h"

class QTabWidget;

namespace pulvex {

class BarPlot;

class TfmTraining : public TSessionDialog, private ITrainingView {
    Q_OBJECT
public:
    explicit TfmTraining(QWidget* parent = nullptr);
    ~TfmTraining() override;

    // One seance: up to six sessions of TimeLimit ("mm:ss") at the level SesLevel.
    // True when the seance folder ID holds the first session's signal file.
    // BaseTimelimit is accepted and has no effect.
    bool Execute(const QString& ID, const QString& TimeLimit, const QString& BaseTimelimit,
                 float SesLevel);

    // The program's device objects, files and participant record by default; tests
    // give their own before Execute.
    void SetEnvironment(TTrainingEnvironment env);
    TTrainingController& Controller()
    {
        EnsureBuilt();
        return *m_ctl;
    }
    // The countdown's pace (tests shorten it).
    void SetCountdownInterval(int ms) { Timer2.setInterval(ms); }

    QLabel* sLabelFX11 = nullptr;
    QLabel* sLabelFX4 = nullptr;  // time scale of the signal chart
    QLabel* sLabelFX12 = nullptr; // heading of the flower count
    QLabel* sLabelFX14 = nullptr; // RR minimum
    QLabel* sLabelFX15 = nullptr; // RR maximum
    QLabel* sLabelFX16 = nullptr; // time scale of the RR chart
    QTabWidget* sPageControl1 = nullptr;
    QWidget* tsMonitoring = nullptr;
    QWidget* tsMedia = nullptr;
    SignalPlot* Chart3 = nullptr;
    SignalPlot* Chart4 = nullptr;
    QWidget* PaintBox1 = nullptr;
    SignalPlot* Chart5 = nullptr;
    BarPlot* ChartBarRR = nullptr;
    QLabel* LFlowersCnt = nullptr;
    QLabel* ImgRose = nullptr;
    QDoubleSpinBox* edtRRMin = nullptr;
    QDoubleSpinBox* edtRRMax = nullptr;
    QDoubleSpinBox* edtRRTime = nullptr;
    QTimer Timer2;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    TSessionController& SessionController() override { return *m_ctl; }
    void FormClose() override;
    void Refresh() override;
    void BuildWidgets() override;
    void AttachController() override;
    void BuildBody(QHBoxLayout* body) override;
    void AddHeaderLeading(QWidget* header, QHBoxLayout* row) override;
    void AddScaleGroups(QFrame* panel, QVBoxLayout* column) override;

private:
    // ITrainingView
    void ChartsReset() override;
    void SignalPoint(float t, float value) override;
    void BeatPoint(float t, float value) override;
    void RRPoint(float t, float rrMs) override;
    void SignalSwept() override;
    void RRSwept() override;
    void StateChanged() override;
    void MediaActivated() override;
    void RoseChanged() override;
    void CloseRequested() override;

    void TranslateTexts();
    void ApplyWindows();
    void SyncTimers();

    std::unique_ptr<TTrainingController> m_ctl;
    QString m_picsDir;
    TRoseIndicator m_roseIndicator;
    QGroupBox* m_scaleGroup = nullptr;
    QGroupBox* m_rrGroup = nullptr;
    int m_threshLine1 = 0;
    int m_threshLine2 = 0;
    float m_lastRR = 0;
};

extern TfmTraining* fmTraining;

} // namespace pulvex
