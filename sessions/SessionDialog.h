#pragma once
// What the training and the monitoring window share: the header with the elapsed
// time, the gauge, the start and the setup buttons; the settings panel with the
// signal scale, the beep box, the detector group and the save button; the signal
// chart's look, the read timer and the closing. Each shows its own controller.
#include "plots/PlotOverlays.h"
#include "sessions/SessionController.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pulvex {

class SignalPlot;

class TSessionDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSessionDialog(QWidget* parent = nullptr);
    ~TSessionDialog() override;

    QPushButton* sbStart = nullptr;
    QToolButton* bSetup = nullptr;
    QLabel* lTime1 = nullptr;
    QProgressBar* gTime = nullptr;
    QLabel* lTime2 = nullptr;
    SignalPlot* Chart1 = nullptr;
    QFrame* pSetup = nullptr;
    QDoubleSpinBox* edtScaleMin = nullptr;
    QDoubleSpinBox* edtScaleMax = nullptr;
    QDoubleSpinBox* edtScaleInterval = nullptr;
    QGroupBox* sGroupBox2 = nullptr;
    QCheckBox* cbInvert = nullptr;
    QCheckBox* cbAlgorithmManual = nullptr;
    QDoubleSpinBox* edtAlgorithmThreshold = nullptr;
    QDoubleSpinBox* edtAlgorithmSkipTime = nullptr;
    QCheckBox* cbPlayBeep = nullptr;
    // The signal scale with its automatic box (monitoring and game windows).
    QGroupBox* sGroupBox1 = nullptr;
    QCheckBox* cbScaleAuto = nullptr;
    QPushButton* sSpeedButton1 = nullptr;
    QTimer Timer1;

protected:
    // The controller the window shows now.
    virtual TSessionController& SessionController() = 0;
    // The window's own part of closing; runs once per seance.
    virtual void FormClose() = 0;
    // Shows the controller's state in every control.
    virtual void Refresh() = 0;
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;

    // The program's device objects, session files and participant record.
    TSessionEnvironment DefaultEnvironment();
    // A new controller takes the beep and invert boxes as they stand.
    void AttachController();

    // The window's column: the header, then a row that `BuildBody` fills and the
    // settings panel ends. The gauge stretches with the header when asked.
    void BuildWindow(bool gaugeStretches);
    virtual void BuildBody(QHBoxLayout* body) = 0;
    // What stands in the header before the elapsed time.
    virtual void AddHeaderLeading(QWidget* /*header*/, QHBoxLayout* /*row*/) {}
    // The settings panel's own groups, between its heading and the beep box.
    virtual void AddScaleGroups(QFrame* panel, QVBoxLayout* column) = 0;
    void TranslateCommonTexts();
    // sGroupBox1: the automatic box, the signal's minimum and maximum and the time scale.
    void AddSignalScaleGroup(QFrame* panel, QVBoxLayout* column);
    // Its texts; the group's title follows the device (PPG or ECG).
    void TranslateSignalScaleGroup(bool ppg);
    // The signal line and the beat marks emptied, the chart over the controller's window.
    void ClearSignalChart();
    void ShowSignalWindow();

    static QDoubleSpinBox* MakeSpin(QWidget* parent, double lo, double hi, int decimals,
                                    double step);
    static QColor SignalColor();
    // A chart of the signal line in SignalColor.
    static SignalPlot* MakeSignalChart(QWidget* parent);
    static PlotMarker BeatMarker(float t, float value);

    void ShowTime(const QString& lengthText, int length);
    void ShowStartButton(const QString& text, bool countingDown, bool stops);
    // The signal scale and the detector controls (inside a refresh).
    void ShowSignalSettings();
    // Shows the window maximised and modally with the reading on; the controller's
    // result once it closed.
    bool RunModal();
    // After the handler that asked has returned: nothing closes in the middle of a tick.
    void CloseLater();

    std::unique_ptr<ISessionFiles> m_files;
    std::unique_ptr<IParticipantSettings> m_settings;
    QLabel* m_setupHeading = nullptr;
    QLabel* m_thresholdLabel = nullptr;
    QLabel* m_skipLabel = nullptr;
    QLabel* m_timeScaleLabel = nullptr;
    QLabel* m_scaleMinLabel = nullptr;
    QLabel* m_scaleMaxLabel = nullptr;
    bool m_closing = false;
    bool m_refreshing = false;

private:
    QElapsedTimer m_lastStartClick;
    QWidget* BuildHeader(bool gaugeStretches);
    QFrame* BuildSetupPanel();
};

} // namespace pulvex
