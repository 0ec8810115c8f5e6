#pragma once
// The exchange service's stand-in: a folder both computers reach (a shared or
// synced folder). The participant's program adds "<GUID>.1" archives, the
// doctor's tool adds "<GUID>.2" answers; each side only ever adds files, each
// written whole under a temporary name and renamed, so a synced folder never
// has to merge one.
//
//   <GUID>.1 / <GUID>.1.info    an uploaded seance and who sent it to whom
//   <GUID>.2 / <GUID>.2.info    the doctor's answer
//   <GUID>.2.status             the participant's confirmation ("taken", "refused" with
//                               its Reason, or "absent"); a corrected answer replaces .2
//                               and removes it. Anything but a regular file there is
//                               no confirmation: the answer is still waiting.
#include "sync/SyncClient.h"
#include "sync/SyncRoutines.h"

#include <QList>
#include <QSet>
#include <QString>

namespace pulvex {

class TFolderService : public ISyncServiceClient {
public:
    explicit TFolderService(QString folder);

    void SendFileChunk(const QString& name, const QByteArray& data, qint64 offset) override;
    std::optional<QByteArray> ReceiveFileChunk(const QString& name, qint64 offset,
                                               qint32 count) override;
    void CallOperation(const QString& operation, const QString& arg1, const QString& arg2,
                       const QString& arg3, const QString& arg4, qint32 int1, qint32 int2,
                       bool& success, QString& result) override;

    // The doctor's side.
    struct Entry {
        QString GUID, Patient, Doctor, Sent;
        bool Answered = false;
        QString Status; // the participant's confirmation of the answer, if any
        QString Reason; // why the participant refused it
    };
    QList<Entry> List() const;
    // Puts a packed answer archive in place as "<guid>.2" for the seance's
    // sender; replaces an answer that was taken or refused.
    void Answer(const QString& guid, const QString& archiveFile);

    QString Folder() const { return FFolder; }

private:
    QString Path(const QString& name) const;
    QString PartialPath(const QString& name) const;
    QList<QString> WaitingAnswers(const QString& doctor, const QString& patient) const;

    QString FFolder;
};

// "Folder=" of the exchange settings file; empty when there is none, or with
// the reason in `error` when the file cannot be read (too large, not a file).
QString ReadExchangeFolder(const QString& iniFile, QString* error = nullptr);
// The settings file beside the program.
QString ExchangeIniFile();
// The client over the folder named in the settings file; throws ESyncError
// when the file or the folder is missing.
std::unique_ptr<ISyncServiceClient> CreateFolderServiceClient();

// Where foreign files met in the folder (links, FIFOs, anything not a regular
// file) are named; none by default.
void SetExchangeFolderLog(SyncLogFn log);

// Names each foreign file of the folder once through `log` while it lives.
class ExchangeFolderLogScope {
public:
    explicit ExchangeFolderLogScope(SyncLogFn log);
    ~ExchangeFolderLogScope();
    ExchangeFolderLogScope(const ExchangeFolderLogScope&) = delete;
    ExchangeFolderLogScope& operator=(const ExchangeFolderLogScope&) = delete;

private:
    QSet<QString> Seen;
};

// "S" + 32 hexadecimal digits + ".1" or ".2": the only remote names the service takes.
bool IsRemoteArchiveName(const QString& name);

} // namespace pulvex
