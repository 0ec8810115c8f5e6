/*
 * The change-password dialog and the two helpers that both password dialogs use. Execute clears
 * the three fields, keeps the scrambled password in force and runs the dialog. OkBtnClick accepts
 * only when the old password matches and both new entries agree, and Execute then hands back the
 * new password scrambled.
 */
#include "mainwindow/fmChangePwd.h"

#include "mainwindow/PasswordLock.h"
#include "platform/core/MessageBoxes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

QLineEdit* PasswordEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    // Password echo mode hides the typed characters on screen.
    e->setEchoMode(QLineEdit::Password);
    return e;
}

void PasswordErrorBox(QWidget* owner, const QString& text)
{
    MessageRequest r;
    r.kind = MsgKind::Error;
    r.text = text;
    r.buttons = mbOK;
    r.owner = owner;
    // An error box with a single OK button, owned by the given window.
    MessageBoxes().Show(r);
}

TfmChangePwd::TfmChangePwd(QWidget* parent) : TBuiltOnFirstNeed<QDialog>(parent)
{
    setWindowTitle(QStringLiteral("Смена пароля"));
    resize(339, 110);
}

void TfmChangePwd::Build()
{
    auto* col = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    OldPswd = PasswordEdit(this);
    NewPswd = PasswordEdit(this);
    ConfirmNewPswd = PasswordEdit(this);
    form->addRow(QStringLiteral("Старый пароль"), OldPswd);
    form->addRow(QStringLiteral("Новый пароль"), NewPswd);
    form->addRow(QStringLiteral("Подтверждение"), ConfirmNewPswd);
    col->addLayout(form);
    auto* row = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    row->addStretch(1);
    row->addWidget(OkBtn);
    row->addWidget(CancelBtn);
    col->addLayout(row);
    connect(OkBtn, &QPushButton::clicked, this, &TfmChangePwd::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfmChangePwd::Execute(const QString& OldPwd, QString& NewPwd)
{
    EnsureBuilt();
    // Cleared on each run, so entries from an earlier run never show.
    OldPswd->clear();
    NewPswd->clear();
    ConfirmNewPswd->clear();
    // OkBtnClick compares the scrambled old entry with this value.
    Pwd = OldPwd;
    if (exec() != QDialog::Accepted)
        return false;
    // Reached only when the dialog was accepted. When both new fields are empty, an empty password
    // passes and is scrambled like any other.
    NewPwd = ScramblePassword(NewPswd->text());
    return true;
}

void TfmChangePwd::OkBtnClick()
{
    EnsureBuilt();
    // The old password is checked first, so with a wrong old password a mismatch of the new
    // entries goes unreported. After either error the dialog stays open.
    if (ScramblePassword(OldPswd->text()) != Pwd)
        PasswordErrorBox(this, QStringLiteral("Неверный пароль"));
    else if (NewPswd->text() != ConfirmNewPswd->text())
        PasswordErrorBox(this, QStringLiteral("Ошибка в написании пароля"));
    else
        accept();
}

} // namespace pulvex
