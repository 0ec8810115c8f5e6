/*
 * Builds the exchange tab from top to bottom: an address form, a row with the send and receive
 * buttons, a read-only log that takes the spare height, and a status label and progress bar that
 * start hidden. Each button hands its command to Run. Run completes a copy of Ports with the
 * panel's own log and address ports, blocks the buttons and shows the wait cursor while the
 * command runs, and then turns any std::exception into an error box.
 */
#include "sync/SyncPanel.h"

#include "platform/core/MessageBoxes.h"
#include "shell/lang/LangTables.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pulvex {

TSyncPanel::TSyncPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsSyncPanel"));
    auto* col = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    LPatientEMail = new QLabel(this);
    LDoctorEMail = new QLabel(this);
    EPatientEMail = new QLineEdit(this);
    EDoctorEMail = new QLineEdit(this);
    // Both addresses are capped at 128 characters. textEdited fires only on the user's edits, not
    // on setText, so filling the fields from a card never emits EMailEdited.
    for (QLineEdit* e : {EPatientEMail, EDoctorEMail}) {
        e->setMaxLength(128);
        e->setMaximumWidth(360);
        connect(e, &QLineEdit::textEdited, this, &TSyncPanel::EMailEdited);
    }
    EPatientEMail->setObjectName(QStringLiteral("EPatientEMail"));
    EDoctorEMail->setObjectName(QStringLiteral("EDoctorEMail"));
    form->addRow(LPatientEMail, EPatientEMail);
    form->addRow(LDoctorEMail, EDoctorEMail);
    col->addLayout(form);

    auto* row = new QHBoxLayout;
    btnSyncSend = new QPushButton(this);
    btnSyncReceive = new QPushButton(this);
    btnSyncSend->setObjectName(QStringLiteral("btnSyncSend"));
    btnSyncReceive->setObjectName(QStringLiteral("btnSyncReceive"));
    row->addWidget(btnSyncSend);
    row->addWidget(btnSyncReceive);
    row->addStretch(1);
    col->addLayout(row);

    mSyncLog = new QPlainTextEdit(this);
    mSyncLog->setObjectName(QStringLiteral("mSyncLog"));
    mSyncLog->setReadOnly(true);
    col->addWidget(mSyncLog, 1);
    lSyncStatus = new QLabel(this);
    pbSyncStatus = new QProgressBar(this);
    // Nothing in this panel shows these two widgets again.
    lSyncStatus->hide();
    pbSyncStatus->hide();
    col->addWidget(lSyncStatus);
    col->addWidget(pbSyncStatus);

    connect(btnSyncSend, &QPushButton::clicked, this, &TSyncPanel::btnSyncSendClick);
    connect(btnSyncReceive, &QPushButton::clicked, this, &TSyncPanel::btnSyncReceiveClick);
    // Runs after every widget exists, because it sets text on all five of them.
    SyncLoadLang();
}

void TSyncPanel::SyncLoadLang()
{
    LPatientEMail->setText(GetLangText(QStringLiteral("Sync.L1"), QString()));
    LDoctorEMail->setText(GetLangText(QStringLiteral("Sync.L2"), QString()));
    lSyncStatus->setText(GetLangText(QStringLiteral("Sync.L3"), QString()));
    btnSyncSend->setText(GetLangText(QStringLiteral("Sync.B1"), QString()));
    btnSyncReceive->setText(GetLangText(QStringLiteral("Sync.B2"), QString()));
}

// appendPlainText already starts a new paragraph, so one trailing break is dropped to avoid an
// empty line. For example, "\tX \r\nreason\r\n" becomes the two lines "\tX " and "reason".
void AppendLogLines(QPlainTextEdit* log, const QString& s)
{
    // A line may carry its own line breaks; the memo keeps them as lines.
    QString text = s;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    log->appendPlainText(text);
}

void TSyncPanel::SyncLog(const QString& s)
{
    AppendLogLines(mSyncLog, s);
}

void TSyncPanel::Run(void (*command)(const SyncPorts&))
{
    // The copy leaves Ports untouched. Log, ClearLog and both e-mail ports are always replaced
    // with the panel's own, whatever the main window set, while Owner is filled in only when it
    // was left null.
    SyncPorts ports = Ports;
    ports.Log = [this](const QString& s) { SyncLog(s); };
    ports.ClearLog = [this] { mSyncLog->clear(); };
    ports.PatientEMail = [this] { return EPatientEMail->text(); };
    ports.DoctorEMail = [this] { return EDoctorEMail->text(); };
    if (!ports.Owner)
        ports.Owner = this;
    // No second command can start from this panel while one is running.
    btnSyncSend->setEnabled(false);
    btnSyncReceive->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    try {
        command(ports);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // The cursor and buttons are restored before the error box, so the box is not shown under the
    // wait cursor. An exception whose what() is empty shows no box at all.
    QApplication::restoreOverrideCursor();
    btnSyncSend->setEnabled(true);
    btnSyncReceive->setEnabled(true);
    if (!error.isEmpty())
        ShowMessage(MsgKind::Error, QString(), error, mbOK, ports.Owner);
}

void TSyncPanel::btnSyncSendClick()
{
    Run(&SyncSendSeance);
}

void TSyncPanel::btnSyncReceiveClick()
{
    Run(&SyncReceiveAnswers);
}

} // namespace pulvex
