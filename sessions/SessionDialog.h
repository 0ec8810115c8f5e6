#pragma once
// What the training and the monitoring window share: the header with the elapsed
// time, the gauge, the start and the setup buttons; the settings panel with the
// signal scale, the beep box, the detector group and the save button; the signal
// chart's look, the read timer and the closing. Each shows its own controller.
#include "plots/PlotOverlays.h"
#include "sessions/SeanceWindow.h"
#include "sessions/SessionController.h"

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

class TSessionDialog : public TSeanceWindow {
    Q_OBJECT
public:
    explicit TSessionDialog(QWidget* parent = nullptr);
    ~TSessionDialog() override;

    QLabel* lTime1 = nullptr;
    QProgressBar* gTime = nullptr;
    QLabel* lTime2 = nullptr;
    SignalPlot* Chart1 = nullptr;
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

    // A number edit shown with the decimal comma, applied when the edit is done.
    static QDoubleSpinBox* MakeSpin(QWidget* parent, double lo, double hi, int decimals,
                                    double step);

protected:
    // The controller the window shows now.
    virtual TSessionController& SessionController() = 0;
    TSeanceLife& Seance() override { return SessionController(); }

    // The program's device objects, session files and participant record.
    TSessionEnvironment DefaultEnvironment();
    // A controller takes the beep and invert boxes as they stand.
    void AttachController() override;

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

    static QColor SignalColor();
    // A chart of the signal line in SignalColor.
    static SignalPlot* MakeSignalChart(QWidget* parent);
    static PlotMarker BeatMarker(float t, float value);

    void ShowTime(const QString& lengthText, int length);
    // The signal scale and the detector controls (inside a refresh).
    void ShowSignalSettings();

    QLabel* m_setupHeading = nullptr;
    QLabel* m_thresholdLabel = nullptr;
    QLabel* m_skipLabel = nullptr;
    QLabel* m_timeScaleLabel = nullptr;
    QLabel* m_scaleMinLabel = nullptr;
    QLabel* m_scaleMaxLabel = nullptr;

private:
    QWidget* BuildHeader(bool gaugeStretches);
    QFrame* BuildSetupPanel();
};

} // namespace pulvex
