#include "shell/lang/LangFolder.h"

#include "platform/core/TextLines.h"
#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"
#include "platform/core/ResourcePath.h"
#include "platform/core/RtlText.h"

#include <QFile>
#include <QFileInfo>

namespace pulvex {

QString FindLanguageDir(const QString& programDir)
{
    QString dir = programDir;
    if (dir.isEmpty())
        return {};
    if (!dir.endsWith(u'/'))
        dir += u'/';
    for (;;) {
        const QString found = FindPathNoCase(dir, QStringLiteral("Language"));
        if (!found.isEmpty() && QFileInfo(found).isDir())
            return found.endsWith(u'/') ? found : found + u'/';
        // One folder up: cut after the last "/" before the final one.
        if (dir.size() < 2)
            return {};
        const qsizetype slash = dir.lastIndexOf(u'/', dir.size() - 2);
        if (slash < 0)
            return {};
        dir.truncate(slash + 1);
    }
}

QString ReadLanguageSetting(const QString& iniFileName)
{
    QByteArray bytes;
    if (!ReadRegularFile(iniFileName, bytes))
        return {};
    // Read as ANSI text on purpose: a byte-order mark stays part of the first name.
    const QString text = FromCp1251(bytes);
    for (const QString& line : SplitTextLines(text)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && SameText(line.left(eq), QStringLiteral("Language")))
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace pulvex
