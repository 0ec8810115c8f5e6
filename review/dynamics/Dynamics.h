#pragma once
// The dynamics report: the indices of the six sessions of a training seance on
// four charts, put as pictures into the language folder's "ConclusionAll"
// template and shown read-only.
#include "acquisition/analysis/RRData.h"
#include "review/dynamics/DynamicsPoints.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QChart;
class QChartView;
class QLineSeries;
class QPushButton;
class QTextEdit;
class QValueAxis;

namespace pulvex {

class TfmDynamics : public QDialog {
    Q_OBJECT
public:
    explicit TfmDynamics(QWidget* parent = nullptr);
    ~TfmDynamics() override;

    // Builds the report of the seance folder sessionID and shows it modally.
    void Execute(const QString& SessionID);

    // The template; the language folder's by default. Tests replace it and the modal run.
    std::function<QString()> TemplateFile;
    std::function<int(QDialog&)> ExecDialog;

    // The beats and the analysis messages of the last session read.
    pulvex::RRList RRList;
    QStringList Lvkm;

    QTextEdit* rvECGConclusion;
    QPushButton* sSpeedButton1;
    QPushButton* sSpeedButton2;
    QChartView *Chart1, *Chart2, *Chart3, *Chart4;
    QLineSeries *Series1, *Series2, *Series_TP, *Series_IN, *Series_LF, *Series_HF, *Series_AMo,
        *Series_BP;

private:
    void FormCreate();
    void FormDestroy();
    void sSpeedButton1Click();
    void sSpeedButton2Click();
    QChartView* MakeChart(const char* key, QLineSeries*& left, const QString& leftName,
                          QLineSeries*& right, const QString& rightName);
    void ShowPoints(const TDynamicsPoints& points);

    QValueAxis* FLeftAxis[4] = {};
    QValueAxis* FRightAxis[4] = {};
};

// Created by the main window on first use and kept until the program ends.
extern TfmDynamics* fmDynamics;

} // namespace pulvex
