#pragma once
// What the two RR-only windows share: the header with the start and the setup
// button, the settings panel with the RR scale, the beep box and the save button,
// a bar chart's look, the read timer and the closing. Each shows its own controller.
#include "sessions/MiniSessionController.h"
#include "sessions/SeanceWindow.h"

class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pulvex {

class BarPlot;

class TMiniSessionDialog : public TSeanceWindow {
    Q_OBJECT
public:
    explicit TMiniSessionDialog(QWidget* parent = nullptr);
    ~TMiniSessionDialog() override;

    QGroupBox* m_rrGroup = nullptr; // " Шкала RR "
    QDoubleSpinBox* edtRRMin = nullptr;
    QDoubleSpinBox* edtRRMax = nullptr;
    QCheckBox* cbPlayBeep = nullptr;
    QPushButton* sSpeedButton1 = nullptr;

protected:
    virtual TMiniSessionController& SessionController() = 0;
    TSeanceLife& Seance() override { return SessionController(); }

    // The program's RR-only device, RR files and participant record.
    TMiniSessionEnvironment DefaultEnvironment();
    void AttachController() override;

    // The header, then a row that `BuildBody` fills and the settings panel ends.
    void BuildWindow();
    virtual void BuildBody(QHBoxLayout* body) = 0;
    virtual void AddHeaderLeading(QWidget* /*header*/, QHBoxLayout* /*row*/) {}
    void TranslateCommonTexts();
    // A bar chart of `bars` slots, its x axis without numbers.
    static BarPlot* MakeBarChart(QWidget* parent, int bars);
    // A threshold line, hidden until the threshold is in force.
    static int AddThresholdLine(BarPlot* chart);
    // The RR bounds into the edits and the axis into each chart (inside a refresh).
    void ShowScale(std::initializer_list<BarPlot*> charts);

    QLabel* m_setupHeading = nullptr;
    QLabel* m_rrMinLabel = nullptr;
    QLabel* m_rrMaxLabel = nullptr;

private:
    QWidget* BuildHeader();
    QFrame* BuildSetupPanel();
};

} // namespace pulvex
