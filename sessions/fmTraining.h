#pragma once
// The biofeedback training window: shows the session controller's state, the live
// signal, the smoothed RR against the threshold and the growing rose.
#include "sessions/RosePictures.h"
#include "sessions/TrainingController.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace pulvex {

class BarPlot;
class SignalPlot;

class TfmTraining : public QDialog, private ITrainingView {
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
    TTrainingController& Controller() { return *m_ctl; }
    // The countdown's pace (tests shorten it).
    void SetCountdownInterval(int ms) { Timer2.setInterval(ms); }

    QPushButton* sbStart;
    QToolButton* bSetup;
    QLabel* lTime1;
    QProgressBar* gTime;
    QLabel* lTime2;
    QLabel* sLabelFX11;
    QTabWidget* sPageControl1;
    QWidget* tsMonitoring;
    QWidget* tsMedia;
    SignalPlot* Chart1;
    SignalPlot* Chart3;
    SignalPlot* Chart4;
    QWidget* PaintBox1;
    SignalPlot* Chart5;
    BarPlot* ChartBarRR;
    QLabel* LFlowersCnt;
    QLabel* ImgRose;
    QFrame* pSetup;
    QDoubleSpinBox* edtScaleMin;
    QDoubleSpinBox* edtScaleMax;
    QDoubleSpinBox* edtScaleInterval;
    QDoubleSpinBox* edtRRMin;
    QDoubleSpinBox* edtRRMax;
    QDoubleSpinBox* edtRRTime;
    QGroupBox* sGroupBox2;
    QCheckBox* cbInvert;
    QCheckBox* cbAlgorithmManual;
    QDoubleSpinBox* edtAlgorithmThreshold;
    QDoubleSpinBox* edtAlgorithmSkipTime;
    QCheckBox* cbPlayBeep;
    QPushButton* sSpeedButton1;
    QTimer Timer1;
    QTimer Timer2;

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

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

    void BuildWindow();
    QWidget* BuildHeader();
    QWidget* BuildSetupPanel();
    void TranslateTexts();
    void FormClose();
    void Refresh();
    void ApplyWindows();
    void SyncTimers();

    std::unique_ptr<ISessionFiles> m_files;
    std::unique_ptr<IParticipantSettings> m_settings;
    std::unique_ptr<TTrainingController> m_ctl;
    TRosePictures m_pics;
    QPixmap m_roseGreen;
    QPixmap m_roseGray;
    QLabel* m_scaleGroupLabel = nullptr;
    QLabel* m_flowersHeading = nullptr;
    int m_threshLine1 = 0;
    int m_threshLine2 = 0;
    bool m_closing = false;
    bool m_refreshing = false;
    bool m_greenShown = false;
    float m_lastRR = 0;
};

extern TfmTraining* fmTraining;

} // namespace pulvex
