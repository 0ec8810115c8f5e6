#pragma once
// The dialog that changes the password hiding the card's personal data; built when
// first needed.
#include "platform/gui/BuiltOnFirstNeed.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace pulvex {

class TfmChangePwd : public TBuiltOnFirstNeed<QDialog> {
    Q_OBJECT
public:
    explicit TfmChangePwd(QWidget* parent = nullptr);
    // OldPwd is the scrambled password in force; NewPwd gets the scrambled new one.
    bool Execute(const QString& OldPwd, QString& NewPwd);
    void OkBtnClick();

    QString Pwd;
    // Null until the window is built.
    QLineEdit *OldPswd = nullptr, *NewPswd = nullptr, *ConfirmNewPswd = nullptr;
    QPushButton *OkBtn = nullptr, *CancelBtn = nullptr;

protected:
    void Build() override;
};

// What both password dialogs use: an entry shown as "*", and the error box they raise.
QLineEdit* PasswordEdit(QWidget* parent);
void PasswordErrorBox(QWidget* owner, const QString& text);

} // namespace pulvex
