#pragma once
// The seance-type dialog with which a new seance begins.
#include <QDialog>

class QPushButton;

namespace pulvex {

class TfmTrainingType : public QDialog {
    Q_OBJECT
public:
    explicit TfmTrainingType(QWidget* parent = nullptr);
    // 1 monitoring, 2 biofeedback training, 3 game biofeedback, 0 cancelled or closed.
    int Execute();

    int ExitCode = 0;
    QPushButton* sButton1;
    QPushButton* sButton2;
    QPushButton* sButton4;
    QPushButton* sButton3;
};

extern TfmTrainingType* fmTrainingType;

} // namespace pulvex
