#pragma once
// R-peak detector settings asked for before a re-detection: automatic or
// manual, with the manual threshold and skip time.
#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace pulvex {

class TfmECGParameters : public QDialog {
    Q_OBJECT
public:
    explicit TfmECGParameters(QWidget* parent = nullptr);

    QRadioButton* sRadioButton1; // automatic
    QRadioButton* sRadioButton2; // manual
    QLabel* sLabelFX1;
    QLabel* sLabelFX2;
    QLabel* sLabelFX7;
    QLabel* sLabelFX8;
    QDoubleSpinBox* edtAlgorithmThreshold; // µV
    QDoubleSpinBox* edtAlgorithmSkipTime;  // ms
    QPushButton* sButton1;
    QPushButton* sButton2;

    void reject() override;
};

extern TfmECGParameters* fmECGParameters;

} // namespace pulvex
