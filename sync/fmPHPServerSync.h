#pragma once
// The web upload frame: the web account's e-mail and password, the send button
// and the log of the last send. The main window keeps it on a tab it never shows.
#include "sync/PHPServerSync.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pulvex {

class TfmPHPServerSync : public QWidget, public TPHPServerExchange {
    Q_OBJECT
public:
    // Create: the default addresses, "PHPServer.ini" of the program folder, the captions.
    explicit TfmPHPServerSync(QWidget* owner = nullptr);

    void btnSendClick();
    void cbShowPasswordClick();

    void AddLog(const QString& S) override;
    void ClearLog() override;
    QString UserEMail() const override;
    QString UserPassword() const override;

    QLabel* lblUserName;
    QLineEdit* edtUserName;
    QLabel* lblUserPwd;
    QLineEdit* edtUserPwd;
    QCheckBox* cbShowPassword;
    QPushButton* btnSend;
    QLabel* lblStatus;
    QProgressBar* pbStatus;
    QPlainTextEdit* mLog;

private:
    void TranslateCaptions();
};

} // namespace pulvex
