#pragma once
// The scale of the RR intervalogram: its two limits in ms, and whether they
// are kept for the participant or for this seance only. Built when first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>
#include <QLocale>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace pulvex {

class TfmIVGSetup : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmIVGSetup(QWidget* parent = nullptr);

    // Null until the window is built.
    QLabel* lblMin = nullptr;
    QLabel* lblMax = nullptr;
    QDoubleSpinBox* edtMin = nullptr;
    QDoubleSpinBox* edtMax = nullptr;
    QRadioButton* rbPatient = nullptr;
    QRadioButton* rbObservation = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnSaveClick();
    void btnDefaultClick();
    void reject() override;

protected:
    void Build() override;

private:
    // The display's numbers as they were when the window was made.
    QLocale m_locale;
};

extern TfmIVGSetup* fmIVGSetup;

} // namespace pulvex
