#include "platform/core/ResourcePath.h"

#include <QDir>
#include <QFileInfo>

namespace pulvex {

QString FindPathNoCase(const QString& baseDir, const QString& relative)
{
    QString current = baseDir;
    if (current.isEmpty())
        current = QStringLiteral(".");
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString exact = QDir(current).filePath(part);
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QStringList entries =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString found;
        for (const QString& e : entries) {
            if (QString::compare(e, part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        if (found.isEmpty())
            return {};
        current = QDir(current).filePath(found);
    }
    return current;
}

} // namespace pulvex
