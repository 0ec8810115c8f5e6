#pragma once
// Lines of a text from either system: CR LF, CR or LF ends a line, and a final
// line end does not start another line.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace pulvex {

// Calls f with each line as a view of data (QByteArrayView or QStringView).
template <typename View, typename F> void ForEachTextLine(View data, F&& f)
{
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = data[i];
        if (c != u'\r' && c != u'\n')
            continue;
        f(data.sliced(start, i - start));
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        f(data.sliced(start));
}

inline QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    ForEachTextLine(QStringView(text), [&lines](QStringView line) { lines << line.toString(); });
    return lines;
}

} // namespace pulvex
