#pragma once
// Looking at files on disk from tests: their bytes and their rights.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace pulvex::test {

// The whole file, or "<missing>" when it cannot be read.
inline QByteArray ReadFileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the file's content in place; false when it cannot be written.
inline bool WriteFileBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The permission bits of the entry itself (a link is not followed); 0 when missing.
inline mode_t FileMode(const QString& path)
{
    QString p = path;
    if (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    struct stat st;
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace pulvex::test
