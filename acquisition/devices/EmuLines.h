#pragma once
// Lines of the replay text files, which may come from either system: CR LF, CR or LF ends a
// line, and a final line end does not start another line.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace pulvex {

template <typename F> void ForEachTextLine(QByteArrayView data, F&& f)
{
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        f(data.sliced(start, i - start));
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        f(data.sliced(start));
}

// The whole file, or nothing when it is missing or unreadable.
inline QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace pulvex
