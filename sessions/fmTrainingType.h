#pragma once
// The seance-type dialog with which a new seance begins; built when first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

class QPushButton;

namespace pulvex {

class TfmTrainingType : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmTrainingType(QWidget* parent = nullptr);
    // 1 monitoring, 2 biofeedback training, 3 game biofeedback, 0 cancelled or closed.
    int Execute();

    int ExitCode = 0;
    // Null until the window is built.
    QPushButton* sButton1 = nullptr;
    QPushButton* sButton2 = nullptr;
    QPushButton* sButton4 = nullptr;
    QPushButton* sButton3 = nullptr;

protected:
    void Build() override;
};

extern TfmTrainingType* fmTrainingType;

} // namespace pulvex
