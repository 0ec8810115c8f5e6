#include "sync/fmPHPServerSync.h"

#include "platform/core/MessageBoxes.h"
#include "shell/Paths.h"
#include "shell/lang/LangTables.h"
#include "sync/SyncPanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

TfmPHPServerSync::TfmPHPServerSync(QWidget* owner) : TBuiltOnFirstNeed<QWidget>(owner)
{
    setObjectName(QStringLiteral("fmPHPServerSync"));
    TWebAddresses addresses{AuthURL, PostURL};
    QString error;
    if (ReadPHPServerIni(AppDir, addresses, &error)) {
        AuthURL = addresses.AuthURL;
        PostURL = addresses.PostURL;
    } else {
        ShowMessage(MsgKind::Error, QString(), error, mbClose, this);
    }
}

void TfmPHPServerSync::Build()
{
    auto* col = new QVBoxLayout(this);
    lblUserName =
        new QLabel(QStringLiteral("Имя пользователя (email - адрес электронной почты)"), this);
    edtUserName = new QLineEdit(this);
    lblUserPwd = new QLabel(QStringLiteral("Пароль"), this);
    edtUserPwd = new QLineEdit(this);
    edtUserPwd->setEchoMode(QLineEdit::Password);
    edtUserPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    cbShowPassword = new QCheckBox(QStringLiteral("Отображать пароль"), this);
    for (QLineEdit* e : {edtUserName, edtUserPwd})
        e->setMaximumWidth(360);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserPwd->setObjectName(QStringLiteral("edtUserPwd"));
    col->addWidget(lblUserName);
    col->addWidget(edtUserName);
    col->addWidget(lblUserPwd);
    col->addWidget(edtUserPwd);
    col->addWidget(cbShowPassword);

    auto* row = new QHBoxLayout;
    btnSend =
        new QPushButton(QStringLiteral("Отправить информацию об обследовании на сервер"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    row->addWidget(btnSend);
    row->addStretch(1);
    col->addLayout(row);

    lblStatus = new QLabel(QStringLiteral("Статус"), this);
    col->addWidget(lblStatus);
    pbStatus = new QProgressBar(this);
    pbStatus->hide();
    col->addWidget(pbStatus);
    mLog = new QPlainTextEdit(this);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    col->addWidget(mLog, 1);

    connect(btnSend, &QPushButton::clicked, this, &TfmPHPServerSync::btnSendClick);
    connect(cbShowPassword, &QCheckBox::clicked, this, &TfmPHPServerSync::cbShowPasswordClick);
    TranslateCaptions();
}

void TfmPHPServerSync::TranslateCaptions()
{
    lblUserName->setText(GetLangText(QStringLiteral("PHPSync.UserName"), QString()));
    lblUserPwd->setText(GetLangText(QStringLiteral("PHPSync.UserPwd"), QString()));
    cbShowPassword->setText(GetLangText(QStringLiteral("PHPSync.ShowPwd"), QString()));
    btnSend->setText(GetLangText(QStringLiteral("PHPSync.btnSend"), QString()));
    lblStatus->setText(GetLangText(QStringLiteral("PHPSync.Status"), QString()));
}

void TfmPHPServerSync::btnSendClick()
{
    EnsureBuilt();
    // Without the module that posts there is nothing to send with: say so plainly
    // rather than log a connection error.
    QString error;
    if (!WebHttpModule(&error)) {
        ShowMessage(MsgKind::Error, QString(), error, mbClose, this);
        return;
    }
    SendData();
}

void TfmPHPServerSync::cbShowPasswordClick()
{
    EnsureBuilt();
    edtUserPwd->setEchoMode(cbShowPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void TfmPHPServerSync::AddLog(const QString& S)
{
    EnsureBuilt();
    AppendLogLines(mLog, S);
}

void TfmPHPServerSync::ClearLog()
{
    if (mLog)
        mLog->clear();
}

// Unbuilt, the edits would still be empty.
QString TfmPHPServerSync::UserEMail() const
{
    return edtUserName ? edtUserName->text() : QString();
}

QString TfmPHPServerSync::UserPassword() const
{
    return edtUserPwd ? edtUserPwd->text() : QString();
}

} // namespace pulvex
