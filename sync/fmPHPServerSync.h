#pragma once
// The web upload frame: the web account's e-mail and password, the send button
// and the log of the last send. The main window keeps it on a tab it never shows.
#include "platform/gui/BuiltOnFirstNeed.h"
#include "sync/PHPServerSync.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pulvex {

// Its widgets come with its first show or the first send or log line.
class TfmPHPServerSync : public TBuiltOnFirstNeed<QWidget>, public TPHPServerExchange {
    Q_OBJECT
public:
    // Create: the default addresses and "PHPServer.ini" of the program folder.
    explicit TfmPHPServerSync(QWidget* owner = nullptr);

    void btnSendClick();
    void cbShowPasswordClick();

    void AddLog(const QString& S) override;
    void ClearLog() override;
    QString UserEMail() const override;
    QString UserPassword() const override;

    // None until built.
    QLabel* lblUserName = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLabel* lblUserPwd = nullptr;
    QLineEdit* edtUserPwd = nullptr;
    QCheckBox* cbShowPassword = nullptr;
    QPushButton* btnSend = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* pbStatus = nullptr;
    QPlainTextEdit* mLog = nullptr;

protected:
    // The widgets and their captions.
    void Build() override;

private:
    void TranslateCaptions();
};

} // namespace pulvex
