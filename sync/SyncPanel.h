#pragma once
// The exchange tab: the two e-mail addresses of the card, the send and receive
// buttons and the log of the last command.
#include "sync/SyncCommands.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pulvex {

// One entry of an exchange log: its CR LF breaks become lines of the memo.
void AppendLogLines(QPlainTextEdit* log, const QString& s);

class TSyncPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSyncPanel(QWidget* parent = nullptr);

    void SyncLoadLang();
    void SyncLog(const QString& s);
    void btnSyncSendClick();
    void btnSyncReceiveClick();

    // What the commands need of the main window; the panel fills the log and
    // e-mail ports itself.
    SyncPorts Ports;

    QLabel *LPatientEMail, *LDoctorEMail, *lSyncStatus;
    QLineEdit *EPatientEMail, *EDoctorEMail;
    QPushButton *btnSyncSend, *btnSyncReceive;
    QPlainTextEdit* mSyncLog;
    QProgressBar* pbSyncStatus;

signals:
    // The user changed an address: the card has changes to store.
    void EMailEdited();

private:
    void Run(void (*command)(const SyncPorts&));
};

} // namespace pulvex
