#include "review/RRFiles.h"

#include "platform/core/DataFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pulvex {
namespace {

const QString kBadRRName = QStringLiteral("badrr.dat");
const QString kRRName = QStringLiteral("RR");
// The new RR file is made under this name by CreateBFDFile, which adds ".bfd".
const QString kRRSavingName = QStringLiteral("RR.saving");
const QString kBadRRSavingName = QStringLiteral("badrr.dat.saving");
// The old RR file while the new pair goes in; no "*.bfd" name, so no listing takes it for a
// session's file.
const QString kRRKeptSuffix = QStringLiteral(".kept");

QSet<QByteArray> ReadLines(const QString& fileName)
{
    QSet<QByteArray> lines;
    // A FIFO or a folder in the file's place is not waited on.
    QByteArray all;
    if (!ReadRegularFile(fileName, all))
        return lines;
    all.replace("\r\n", "\n");
    all.replace('\r', '\n');
    for (const QByteArray& line : all.split('\n'))
        lines.insert(line);
    return lines;
}

// Private, never through a link planted at the name, synced before it counts.
bool WriteFileSynced(const QString& fileName, const QByteArray& data)
{
    return WriteWholeFile(fileName, data);
}

bool RemoveIfExists(const QString& fileName)
{
    return ::unlink(QFile::encodeName(fileName).constData()) == 0 || errno == ENOENT;
}

// A second name for the old RR file, so it survives being renamed over; a copy where the
// file system has no hard links.
bool KeepAside(const QString& fileName, const QString& kept)
{
    if (!RemoveIfExists(kept))
        return false;
    if (::link(QFile::encodeName(fileName).constData(), QFile::encodeName(kept).constData()) == 0)
        return true;
    return QFile::copy(fileName, kept);
}

// The new RR file beside the old one; false (and nothing left behind) on failure.
bool WriteRRFile(const QString& sessionID, const RRList& list, TDB* db,
                 const TBFDRecordWriter& writeRecord, QString& written)
{
    written = MakeDataFileName(sessionID, kRRSavingName, QStringLiteral("bfd"));
    const TBFDHandle h = CreateBFDFile(sessionID, kRRSavingName, db);
    if (h == INVALID_BFD_HANDLE)
        return false;
    bool ok = true;
    for (size_t i = 0; ok && i < list.size(); ++i) {
        const double next = i + 1 < list.size() ? double(list[i + 1].Rtime) : double(list[i].Rtime);
        const float interval = float(next - double(list[i].Rtime));
        ok = writeRecord(h, interval, float(double(list[i].Rtime) * 0.001));
    }
    ok = FlushBFDFile(h) && ok;
    ok = ::fsync(h) == 0 && ok;
    ok = CloseBFDFile(h) && ok;
    if (!ok)
        RemoveIfExists(written);
    return ok;
}

} // namespace

FileLock::FileLock(const QString& fileName)
{
    m_fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        m_ok = errno == ENOENT;
        return;
    }
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    m_ok = rc == 0;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RemoveFileIfExists(const QString& fileName)
{
    return RemoveIfExists(fileName);
}

void LoadRRFile(const QString& sessionID, const QString& name, RRList& list)
{
    const QSet<QByteArray> bad = ReadLines(sessionID + kBadRRName);
    list.clear();
    TBFDMapping* m = OpenBFDMapping(sessionID + name);
    if (!m)
        return;
    list.reserve(size_t(m->Count));
    for (qsizetype i = 0; i < m->Count; ++i) {
        TRRData d;
        d.Rtime = float(double(m->Time(i)) * 1000.0);
        d.IsBad = !bad.isEmpty() && bad.contains(QByteArray::number(i + 1));
        list.push_back(d);
    }
    CloseBFDMapping(m);
}

QByteArray BadRRFileText(const RRList& list)
{
    QByteArray text;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].IsBad)
            text += QByteArray::number(qulonglong(i + 1)) + "\r\n";
    return text;
}

bool RenameFileOver(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

TRRFilesSaved SaveRRFiles(const QString& sessionID, const RRList& list, TDB* db,
                          const TBFDRecordWriter& writeRecord, const TRenameFile& renameFile)
{
    const QString rrFile = MakeDataFileName(sessionID, kRRName, QStringLiteral("bfd"));
    const QString rrKept = rrFile + kRRKeptSuffix;
    const QString badFile = sessionID + kBadRRName;
    const QString badSaving = sessionID + kBadRRSavingName;

    QString rrSaving;
    const auto dropNewFiles = [&] {
        if (!rrSaving.isEmpty())
            RemoveIfExists(rrSaving);
        RemoveIfExists(badSaving);
    };
    if (!list.empty() && !WriteRRFile(sessionID, list, db, writeRecord, rrSaving))
        return TRRFilesSaved::Neither;
    const QByteArray badText = BadRRFileText(list);
    if (!badText.isEmpty() && !WriteFileSynced(badSaving, badText)) {
        dropNewFiles();
        return TRRFilesSaved::Neither;
    }

    // Both new files are complete; only now do the old ones go, the RR file first, kept
    // aside until the exclusion list has followed it.
    const FileLock lock(rrFile);
    const bool hadRR = QFileInfo::exists(rrFile);
    if (!lock.ok() || (hadRR && !KeepAside(rrFile, rrKept))) {
        dropNewFiles();
        return TRRFilesSaved::Neither;
    }
    if (!(list.empty() ? RemoveIfExists(rrFile) : renameFile(rrSaving, rrFile))) {
        dropNewFiles();
        RemoveIfExists(rrKept);
        return TRRFilesSaved::Neither;
    }
    if (badText.isEmpty() ? RemoveIfExists(badFile) : renameFile(badSaving, badFile)) {
        RemoveIfExists(rrKept);
        return TRRFilesSaved::Both;
    }
    RemoveIfExists(badSaving);
    if (hadRR ? renameFile(rrKept, rrFile) : RemoveIfExists(rrFile))
        return TRRFilesSaved::Neither;
    // What is left to say: the new beats sit beside the old list, the old RR file stays
    // under its kept name.
    return TRRFilesSaved::RRFileOnly;
}

} // namespace pulvex
