#include "sessions/monitor/OptionsRewrite.h"

#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"
#include "platform/core/RtlText.h"


namespace pulvex {

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The first line end of the text, CR LF when it has none.
QByteArray FirstLineEnd(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r')
            return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? QByteArrayLiteral("\r\n")
                                                                : QByteArrayLiteral("\r");
        if (bytes[i] == '\n')
            return QByteArrayLiteral("\n");
    }
    return QByteArrayLiteral("\r\n");
}

} // namespace

QByteArray SetOptionsTextValue(const QByteArray& bytes, const QString& name, const QString& value)
{
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && !IsLineEnd(bytes[end]))
            ++end;
        const qsizetype eq = bytes.indexOf('=', start);
        if (eq >= 0 && eq < end && SameText(FromCp1251(bytes.mid(start, eq - start)), name)) {
            QByteArray out = bytes;
            out.replace(eq + 1, end - (eq + 1), ToCp1251(value));
            return out;
        }
        // Past this line's end: CR LF counts as one end, so no empty line is seen between.
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    const QByteArray eol = FirstLineEnd(bytes);
    QByteArray out = bytes;
    if (!out.isEmpty() && !IsLineEnd(out.back()))
        out += eol;
    out += ToCp1251(name) + '=' + ToCp1251(value) + eol;
    return out;
}

bool SetOptionsFileValue(const QString& fileName, const QString& name, const QString& value)
{
    QByteArray bytes;
    if (!ReadSettingsFile(fileName, bytes))
        return false;
    const QByteArray changed = SetOptionsTextValue(bytes, name, value);
    if (changed == bytes)
        return true;
    // The options file is the user's, not a record: its rights stay as they were.
    return WriteWholeFile(fileName, changed, nullptr, kKeepFileMode);
}

} // namespace pulvex
