#pragma once
// The replay text files, which may come from either system; their lines come from
// ForEachTextLine.
#include "platform/core/TextLines.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pulvex {

// The whole file, or nothing when it is missing or unreadable.
inline QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace pulvex
