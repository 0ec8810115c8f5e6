#pragma once
// The lock dialog that shows or hides the personal data of the card; built when first
// needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pulvex {

class TfmChangePwd;

class TfmAboutPatient : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmAboutPatient(QWidget* parent = nullptr);
    // 1: the right password was confirmed; 2: hide the data; -1: closed otherwise.
    int Execute();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    QString FN;
    int ExitCode = -1;
    QString pwd;
    // Null until the window is built.
    QLabel* Label2 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
    // Made with this window, built when it is first executed.
    TfmChangePwd* fmChangePwd;

protected:
    void Build() override;
    void done(int r) override;
};

extern TfmAboutPatient* fmAboutPatient;

} // namespace pulvex
