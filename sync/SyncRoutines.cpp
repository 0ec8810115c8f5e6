/*
 * Wraps the sync service for the commands: chunked upload and download of files, and four named
 * operations (record count, next seance, status update, upload registration). Every routine gets
 * its own client from CreateSyncClient. The operation wrappers log a translated line before the
 * call and the service's result after it, and they report a failed call by returning false. The
 * file transfers throw instead: ESyncError for a local file fault, and EAnswerRefused when a
 * download passes its limit.
 */
#include "sync/SyncRoutines.h"

#include "platform/core/DataFiles.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"
#include "shell/lang/LangTables.h"
#include "sync/SyncClient.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pulvex {

namespace {

QString LogText(const char* key)
{
    return GetLangText(QLatin1String(key), QString());
}

// Indent prefix that the tab's log uses for the lines of one step.
const QString Tab = QStringLiteral("\t");

// The file's name in the table's sentence, then the system's reason.
QString FileError(const QString& pattern, const QString& fileName, const QFile& file)
{
    // Gives, for example, "Cannot open file \"a.1\". " followed by Qt's reason for the failure.
    return SafeFormat(pattern, fileName) + QStringLiteral(". ") + file.errorString();
}

} // namespace

bool IsSeanceGUID(const QString& guid)
{
    // The whole string must be "S" followed by exactly 32 hex digits in either case, 33 characters
    // in all. Anything longer, shorter or with a prefix fails, because both ends are anchored.
    static const QRegularExpression form(QStringLiteral("^S[0-9A-Fa-f]{32}$"));
    return form.match(guid).hasMatch();
}

bool UploadFileChunks(const QString& fileName, const QString& remoteName)
{
    auto client = CreateSyncClient();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESyncError(FileError(
            GetLangText(QStringLiteral("files.open"), QStringLiteral("Cannot open file \"%s\"")),
            fileName, file));
    // One buffer serves every chunk. With a chunk size C and a file of 2.5C, chunks go out at
    // offsets 0, C and 2C (the last one half-sized), then read returns 0 and the loop ends. An
    // empty file sends nothing and still returns true.
    QByteArray chunk(SyncChunkSize, Qt::Uninitialized);
    qint64 offset = 0;
    for (;;) {
        const qint64 got = file.read(chunk.data(), SyncChunkSize);
        if (got < 0)
            throw ESyncError(FileError(GetLangText(QStringLiteral("files.read"),
                                                   QStringLiteral("Cannot read file \"%s\"")),
                                       fileName, file));
        if (got == 0)
            break;
        // Only the last read can be short, so shrinking the buffer never cuts a later full chunk.
        if (got < chunk.size())
            chunk.resize(got);
        client->SendFileChunk(remoteName, chunk, offset);
        offset += got;
    }
    // Every failure throws, so reaching this line always means success.
    return true;
}

void DownloadFileChunks(const QString& remoteName, const QString& fileName, qint64 limit)
{
    auto client = CreateSyncClient();
    QString error;
    const int fd = OpenFileForWriting(fileName, &error);
    if (fd < 0)
        throw ESyncError(error);
    // The system's own reason for a failed write, never a stale one.
    const auto failWrite = [&](int err) {
        ::close(fd);
        throw ESyncError(SafeFormat(GetLangText(QStringLiteral("files.write"),
                                                QStringLiteral("Cannot write file \"%s\"")),
                                    fileName) +
                         QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err)));
    };
    // Without the truncation, an older and longer file at this path would keep its tail after a
    // shorter download.
    if (::ftruncate(fd, 0) != 0)
        failWrite(errno);
    qint64 offset = 0;
    for (;;) {
        const std::optional<QByteArray> data =
            client->ReceiveFileChunk(remoteName, offset, SyncChunkSize);
        // A missing or empty chunk ends the download. If the first chunk is missing, the file
        // stays empty.
        if (!data || data->isEmpty())
            break;
        // A longer array than asked for gives the chunk size.
        const qint64 length = std::min<qint64>(data->size(), SyncChunkSize);
        // The check runs before the chunk is written, so the file never grows past the limit. The
        // message gives the limit in MiB: 10485760 >> 20 is 10.
        if (offset + length > limit) {
            ::close(fd);
            throw EAnswerRefused(SafeFormat(
                GetLangText(
                    QStringLiteral("sync.err.downloadlimit"),
                    QStringLiteral("The download of \"%s\" exceeds %d MiB and was stopped.")),
                remoteName, limit >> 20));
        }
        for (qint64 done = 0; done < length;) {
            // write may take only part of the bytes, so the loop resumes from done. EINTR is
            // retried, and a return of 0 is reported as ENOSPC so that failWrite always gets a
            // real reason.
            const ssize_t n = ::write(fd, data->constData() + done, size_t(length - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                failWrite(n < 0 ? errno : ENOSPC);
            done += n;
        }
        offset += length;
        // A chunk shorter than SyncChunkSize is taken as the last one. A file that is an exact
        // multiple of the chunk size ends instead on an empty or missing chunk.
        if (length != SyncChunkSize)
            break;
    }
    // A failed close is reported as a write failure too, since written data can still fail at this
    // point.
    if (::close(fd) != 0)
        throw ESyncError(SafeFormat(GetLangText(QStringLiteral("files.write"),
                                                QStringLiteral("Cannot write file \"%s\"")),
                                    fileName) +
                         QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

bool SyncGetRecordCount(const QString& doctor, const QString& patient, int& count,
                        const SyncLogFn& log)
{
    auto client = CreateSyncClient();
    log(Tab + LogText("Sync.Log1"));
    bool success = false;
    QString result;
    client->CallOperation(QStringLiteral("PatGetRecCnt"), doctor, patient, QString(), QString(), 0,
                          0, success, result);
    if (!success) {
        log(Tab + LogText("Sync.Log5") + QStringLiteral(" \r\n") + result);
        return false;
    }
    // Text that is not a number gives -1. For example, "3" gives 3, while "abc" or a negative
    // number logs the raw result and returns false.
    count = StrToIntDef(result, -1);
    if (count < 0) {
        log(Tab + LogText("Sync.Log2") + QStringLiteral(" ") + result);
        return false;
    }
    // Zero answers is a success; the caller decides what to tell the user.
    if (count == 0) {
        log(Tab + LogText("Sync.Log3"));
        return true;
    }
    log(Tab + LogText("Sync.Log4") + QStringLiteral(" ") + QString::number(count));
    return true;
}

bool SyncGetSeance(const QString& doctor, const QString& patient, QString& guid, int i, int n,
                   const SyncLogFn& log)
{
    auto client = CreateSyncClient();
    log(SafeFormat(Tab + LogText("Sync.Log6"), i, n));
    bool success = false;
    QString result;
    // The call carries no index: i and n only number the log line. A successful call may return an
    // empty guid, which is stored as it is.
    client->CallOperation(QStringLiteral("PatGetSes"), doctor, patient, QString(), QString(), 0, 0,
                          success, result);
    if (success) {
        guid = result;
        log(QStringLiteral("\tID: ") + guid);
        return true;
    }
    log(Tab + LogText("Sync.Log7") + QStringLiteral(" \r\n") + result);
    return false;
}

bool SyncUpdateSeanceStatus(const QString& doctor, const QString& patient, const QString& guid,
                            const QString& status, int i, int n, const SyncLogFn& log,
                            const QString& reason)
{
    auto client = CreateSyncClient();
    log(SafeFormat(Tab + LogText("Sync.Log8"), i, n));
    bool success = false;
    QString result;
    // A reason follows the status after a line break, as in "refused" then "\n" and the reason. An
    // empty status with no reason sends an empty value.
    const QString value = reason.isEmpty() ? status : status + QLatin1Char('\n') + reason;
    client->CallOperation(QStringLiteral("PatUpdateSeanceStatus"), doctor, patient, guid, value, 0,
                          0, success, result);
    if (success) {
        log(QStringLiteral("\tOK"));
        return true;
    }
    log(Tab + LogText("Sync.Log9") + QStringLiteral(" \r\n") + result);
    return false;
}

bool SyncPatUpload(const QString& guid, const QString& patient, const QString& doctor,
                   QString& result)
{
    auto client = CreateSyncClient();
    bool success = false;
    // The argument order here is guid, patient, doctor, unlike the doctor-first calls above.
    // result is handed back in both cases, for the caller to log.
    client->CallOperation(QStringLiteral("PatUpload"), guid, patient, doctor, QString(), 0, 0,
                          success, result);
    return success;
}

} // namespace pulvex
