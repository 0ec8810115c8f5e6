#pragma once
// The training-parameters dialog: difficulty level and session length.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace pulvex {

class TfmSesDuration : public QDialog {
    Q_OBJECT
public:
    explicit TfmSesDuration(QWidget* parent = nullptr);
    // True when the user continued; then Time and BaseTime hold "mm:ss".
    // Level is written in every case. The choices stay for the next use.
    bool Execute(QString& Time, QString& BaseTime, float& Level);

    QComboBox* cbLevel;
    QComboBox* cbTrainingTime;
    QLabel* sLabel3;
    QLabel* sLabel2;
    QPushButton* sButton1;
    QPushButton* sButton2;
};

extern TfmSesDuration* fmSesDuration;

} // namespace pulvex
