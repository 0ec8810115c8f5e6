#pragma once
// The routines of the exchange: chunked transfer of archive files and the
// operations that write their outcome into the exchange log. Each makes its own
// client. Service failures throw ESyncError; a reply without success is logged
// and answered with false.
#include <QString>

#include <functional>

namespace pulvex {

using SyncLogFn = std::function<void(const QString&)>;

constexpr qint32 SyncChunkSize = 16384;
// A download that has not ended by then is refused: a service that never sends
// a short chunk would otherwise fill the disk.
constexpr qint64 SyncDownloadLimit = qint64(4) << 30;

bool UploadFileChunks(const QString& fileName, const QString& remoteName);
void DownloadFileChunks(const QString& remoteName, const QString& fileName,
                        qint64 limit = SyncDownloadLimit);
bool SyncGetRecordCount(const QString& doctor, const QString& patient, int& count,
                        const SyncLogFn& log);
bool SyncGetSeance(const QString& doctor, const QString& patient, QString& guid, int i, int n,
                   const SyncLogFn& log);
// A reason (of a "refused" answer) travels in Arg4 after the status and a line break.
bool SyncUpdateSeanceStatus(const QString& doctor, const QString& patient, const QString& guid,
                            const QString& status, int i, int n, const SyncLogFn& log,
                            const QString& reason = QString());
// "PatUpload": registers an uploaded archive.
bool SyncPatUpload(const QString& guid, const QString& patient, const QString& doctor,
                   QString& result);

// "S" followed by 32 hexadecimal digits: the only form a seance GUID may take
// before it names a file.
bool IsSeanceGUID(const QString& guid);

} // namespace pulvex
