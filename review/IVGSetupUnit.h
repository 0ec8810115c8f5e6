#pragma once
// The scale of the RR intervalogram: its two limits in ms, and whether they
// are kept for the participant or for this seance only.
#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace pulvex {

class TfmIVGSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmIVGSetup(QWidget* parent = nullptr);

    QLabel* lblMin;
    QLabel* lblMax;
    QDoubleSpinBox* edtMin;
    QDoubleSpinBox* edtMax;
    QRadioButton* rbPatient;
    QRadioButton* rbObservation;
    QPushButton* btnDefault;
    QPushButton* btnSave;
    QPushButton* btnCancel;

    void btnSaveClick();
    void btnDefaultClick();
    void reject() override;
};

extern TfmIVGSetup* fmIVGSetup;

} // namespace pulvex
