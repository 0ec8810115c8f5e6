#pragma once
// Settings of the T-wave and QT algorithm. Nothing shows the window yet and
// nothing reads its values; it is kept with the other windows of the program, and
// built when first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace pulvex {

class TfmAlgorithmSetup : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmAlgorithmSetup(QWidget* parent = nullptr);

    // Null until the window is built.
    QCheckBox* cbBiTwave = nullptr;
    QSpinBox *eTFreq = nullptr, *eMinQT = nullptr, *eMaxQT = nullptr;
    QPushButton *sButton1 = nullptr, *sButton2 = nullptr;

protected:
    void Build() override;
};

extern TfmAlgorithmSetup* fmAlgorithmSetup;

} // namespace pulvex
