#pragma once
// The training-parameters dialog: difficulty level and session length. Built when
// first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace pulvex {

class TfmSesDuration : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmSesDuration(QWidget* parent = nullptr);
    // True when the user continued; then Time and BaseTime hold "mm:ss".
    // Level is written in every case. The choices stay for the next use.
    bool Execute(QString& Time, QString& BaseTime, float& Level);

    // Null until the window is built.
    QComboBox* cbLevel = nullptr;
    QComboBox* cbTrainingTime = nullptr;
    QLabel* sLabel3 = nullptr;
    QLabel* sLabel2 = nullptr;
    QPushButton* sButton1 = nullptr;
    QPushButton* sButton2 = nullptr;

protected:
    void Build() override;
};

extern TfmSesDuration* fmSesDuration;

} // namespace pulvex
