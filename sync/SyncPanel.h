#pragma once
// The exchange tab: the two e-mail addresses of the card, the send and receive
// buttons and the log of the last command.
#include "platform/gui/BuiltOnFirstNeed.h"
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

// Its widgets come with its first show or the first command; the card's two
// addresses are kept here until then.
class TSyncPanel : public TBuiltOnFirstNeed<QWidget> {
    Q_OBJECT
public:
    explicit TSyncPanel(QWidget* parent = nullptr);

    void SetEMails(const QString& patient, const QString& doctor);
    QString PatientEMail() const;
    QString DoctorEMail() const;
    void SyncLoadLang();
    void SyncLog(const QString& s);
    void btnSyncSendClick();
    void btnSyncReceiveClick();

    // What the commands need of the main window; the panel fills the log and
    // e-mail ports itself.
    SyncPorts Ports;

    // None until built.
    QLabel *LPatientEMail = nullptr, *LDoctorEMail = nullptr, *lSyncStatus = nullptr;
    QLineEdit *EPatientEMail = nullptr, *EDoctorEMail = nullptr;
    QPushButton *btnSyncSend = nullptr, *btnSyncReceive = nullptr;
    QPlainTextEdit* mSyncLog = nullptr;
    QProgressBar* pbSyncStatus = nullptr;

signals:
    // The user changed an address: the card has changes to store.
    void EMailEdited();

protected:
    void Build() override;

private:
    void Run(void (*command)(const SyncPorts&));
    QString FPatientEMail, FDoctorEMail;
};

} // namespace pulvex
