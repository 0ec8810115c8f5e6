#pragma once
// A program folder of a test's or a bench's own, beside the built one: the program finds its
// modules, its database and its settings beside its own file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

namespace pulvex::test {

// A hard link, or a copy where the two folders are on different file systems.
inline bool LinkOrCopy(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
           QFile::copy(from, to);
}

// Every file of the built program's folder linked into folder, but the program files and the
// database, which the caller lays out; the settings copied, to be changed there.
inline bool LinkBuiltProgramFiles(const QString& folder)
{
    const QDir app(QStringLiteral(PULVEX_APP_DIR));
    for (const QFileInfo& f : app.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString name = f.fileName();
        if (name == QLatin1String("Pulvex") || name == QLatin1String("Netvex") ||
            name == QLatin1String("DB") || name == QLatin1String("options.ini"))
            continue;
        if (!QFile::link(f.absoluteFilePath(), folder + u'/' + name))
            return false;
    }
    return QFile::copy(app.filePath(QStringLiteral("options.ini")),
                       folder + QStringLiteral("/options.ini"));
}

} // namespace pulvex::test
