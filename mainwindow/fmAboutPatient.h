#pragma once
// The lock dialog that shows or hides the personal data of the card.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pulvex {

class TfmChangePwd;

class TfmAboutPatient : public QDialog {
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
    QLabel* Label2;
    QLineEdit* MaskEdit1;
    QPushButton *Button1, *Button2, *Button3;
    TfmChangePwd* fmChangePwd;

protected:
    void done(int r) override;
};

extern TfmAboutPatient* fmAboutPatient;

} // namespace pulvex
