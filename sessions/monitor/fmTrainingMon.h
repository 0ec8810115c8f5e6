#pragma once
// The monitoring window: finds the attached device, shows its signal live and
// records one timed stretch of it. Shows the monitoring controller's state.
#include "sessions/monitor/TrainingMonController.h"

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
class QToolButton;

namespace pulvex {

class SignalPlot;

class TfmTrainingMon : public QDialog, private IMonitorView {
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
    TTrainingMonController& Controller() { return *m_ctl; }

    QPushButton* sbStart;
    QToolButton* bSetup;
    QLabel* lTime1;
    QProgressBar* gTime;
    QLabel* lTime2;
    SignalPlot* Chart1;
    QFrame* pSetup;
    QGroupBox* sGroupBox1;
    QDoubleSpinBox* edtScaleMin;
    QDoubleSpinBox* edtScaleMax;
    QDoubleSpinBox* edtScaleInterval;
    QCheckBox* cbScaleAuto;
    QGroupBox* sGroupBox2;
    QCheckBox* cbInvert;
    QCheckBox* cbAlgorithmManual;
    QDoubleSpinBox* edtAlgorithmThreshold;
    QDoubleSpinBox* edtAlgorithmSkipTime;
    QCheckBox* cbPlayBeep;
    QPushButton* sSpeedButton1;
    QTimer Timer1;

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // IMonitorView
    void ChartsReset() override;
    void SignalPoint(float t, float value) override;
    void BeatPoint(float t, float value) override;
    void SignalSwept() override;
    void StateChanged() override;
    void CloseRequested() override;

    void BuildWindow();
    QWidget* BuildHeader();
    QWidget* BuildSetupPanel();
    void FormCreate();
    void FormClose();
    void Refresh();
    void ApplyWindow();

    std::unique_ptr<ISessionFiles> m_files;
    std::unique_ptr<IParticipantSettings> m_settings;
    std::unique_ptr<TTrainingMonController> m_ctl;
    QLabel* m_setupHeading = nullptr;
    QLabel* m_timeScaleLabel = nullptr;
    QLabel* m_scaleMinLabel = nullptr;
    QLabel* m_scaleMaxLabel = nullptr;
    QLabel* m_thresholdLabel = nullptr;
    QLabel* m_skipLabel = nullptr;
    QString m_chartTitle; // the design-time title, default of its lookups
    bool m_closing = false;
    bool m_refreshing = false;
};

extern TfmTrainingMon* fmTrainingMon;

} // namespace pulvex
