#include "review/RRFiles.h"

#include <QFile>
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

QSet<QByteArray> ReadLines(const QString& fileName)
{
    QSet<QByteArray> lines;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    QByteArray all = f.readAll();
    all.replace("\r\n", "\n");
    all.replace('\r', '\n');
    for (const QByteArray& line : all.split('\n'))
        lines.insert(line);
    return lines;
}

bool SyncAndClose(int fd)
{
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool WriteFileSynced(const QString& fileName, const QByteArray& data)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const char* p = data.constData();
    size_t left = size_t(data.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return SyncAndClose(fd);
}

bool RemoveIfExists(const QString& fileName)
{
    return ::unlink(QFile::encodeName(fileName).constData()) == 0 || errno == ENOENT;
}

bool RenameOver(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Holds the exclusive lock of an existing file (the lock signal files use), so
// nobody maps it while it is replaced. Free when the file does not exist.
class FileLock {
public:
    explicit FileLock(const QString& fileName)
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
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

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

bool SaveRRFiles(const QString& sessionID, const RRList& list, TDB* db,
                 const TBFDRecordWriter& writeRecord)
{
    const QString rrFile = MakeDataFileName(sessionID, kRRName, QStringLiteral("bfd"));
    const QString badFile = sessionID + kBadRRName;
    const QString badSaving = sessionID + kBadRRSavingName;

    QString rrSaving;
    if (!list.empty() && !WriteRRFile(sessionID, list, db, writeRecord, rrSaving))
        return false;
    const QByteArray badText = BadRRFileText(list);
    if (!badText.isEmpty() && !WriteFileSynced(badSaving, badText)) {
        RemoveIfExists(badSaving);
        if (!rrSaving.isEmpty())
            RemoveIfExists(rrSaving);
        return false;
    }

    // Both new files are complete; only now do the old ones go.
    const FileLock lock(rrFile);
    bool ok = lock.ok();
    if (ok)
        ok = list.empty() ? RemoveIfExists(rrFile) : RenameOver(rrSaving, rrFile);
    if (!ok) {
        if (!rrSaving.isEmpty())
            RemoveIfExists(rrSaving);
        RemoveIfExists(badSaving);
        return false;
    }
    return badText.isEmpty() ? RemoveIfExists(badFile) : RenameOver(badSaving, badFile);
}

} // namespace pulvex
