#pragma once
// R-peak detector settings asked for before a re-detection: automatic or
// manual, with the manual threshold and skip time. Built when first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>
#include <QLocale>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace pulvex {

class TfmECGParameters : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmECGParameters(QWidget* parent = nullptr);

    // Null until the window is built.
    QRadioButton* sRadioButton1 = nullptr; // automatic
    QRadioButton* sRadioButton2 = nullptr; // manual
    QLabel* sLabelFX1 = nullptr;
    QLabel* sLabelFX2 = nullptr;
    QLabel* sLabelFX7 = nullptr;
    QLabel* sLabelFX8 = nullptr;
    QDoubleSpinBox* edtAlgorithmThreshold = nullptr; // µV
    QDoubleSpinBox* edtAlgorithmSkipTime = nullptr;  // ms
    QPushButton* sButton1 = nullptr;
    QPushButton* sButton2 = nullptr;

    void reject() override;

protected:
    void Build() override;

private:
    // The display's numbers as they were when the window was made.
    QLocale m_locale;
};

extern TfmECGParameters* fmECGParameters;

} // namespace pulvex
