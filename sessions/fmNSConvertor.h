#pragma once
// The progress box of the CRV converter: turns an ECG exported as CRV text into a
// seance folder's "ECG.bfd" and "RR.bfd". Nothing in the program shows it; built when
// first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

class QProgressBar;
class QPushButton;

namespace pulvex {

class TfmNSConvertor : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmNSConvertor(QWidget* parent = nullptr);

    // One conversion of CRV_FN into Out_DIR, with the questions and boxes on the way.
    // True when both files were put in place.
    bool ProcessIt();

    QString CRV_FN;
    QString Out_DIR;
    bool IsCancel = false;
    // Null until the window is built.
    QProgressBar* sProgressBar1 = nullptr;
    QPushButton* sButton3 = nullptr;

protected:
    void Build() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormClose() { IsCancel = true; }
    void sButton3Click() { IsCancel = true; }
    // Lets waiting window messages run; whether the user asked to stop.
    bool CheckCancel();
};

extern TfmNSConvertor* fmNSConvertor;

} // namespace pulvex
