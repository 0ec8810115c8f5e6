#pragma once
// Settings of the T-wave and QT algorithm. Nothing shows the window yet and
// nothing reads its values; it is kept with the other windows of the program.
#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace pulvex {

class TfmAlgorithmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmAlgorithmSetup(QWidget* parent = nullptr);

    QCheckBox* cbBiTwave;
    QSpinBox *eTFreq, *eMinQT, *eMaxQT;
    QPushButton *sButton1, *sButton2;
};

extern TfmAlgorithmSetup* fmAlgorithmSetup;

} // namespace pulvex
