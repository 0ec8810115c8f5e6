#include "shell/InfoFile.h"

#include "platform/core/TextLines.h"
#include "shell/Errors.h"
#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"

namespace pulvex {
namespace {
const QByteArray kSignature("BFD1.0", 6);
}

QByteArray EncodeInfoFile(const QStringList& lines)
{
    QByteArray out = kSignature;
    out.append('\xFF').append('\xFE');
    for (const QString& line : lines) {
        const QString l = line + QStringLiteral("\r\n");
        for (QChar c : l) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
    }
    return out;
}

QStringList DecodeInfoFile(const QByteArray& bytes)
{
    QString text;
    if (bytes.size() >= 6 && bytes.startsWith(kSignature)) {
        qsizetype at = 6;
        if (bytes.size() >= 8 && uchar(bytes[6]) == 0xFF && uchar(bytes[7]) == 0xFE)
            at = 8;
        const qsizetype n = (bytes.size() - at) / 2; // an odd last byte is ignored
        text.resize(n);
        for (qsizetype i = 0; i < n; ++i)
            text[i] = QChar(char16_t(uchar(bytes[at + 2 * i]) | (uchar(bytes[at + 2 * i + 1]) << 8)));
    } else {
        QByteArray b = bytes;
        b.replace(QByteArray(1, '\0'), QByteArray());
        text = FromCp1251(b);
    }
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);

    return SplitTextLines(text);
}

void SaveInfoFile(const QString& fileName, const QStringList& lines)
{
    QString error;
    if (!WriteWholeFile(fileName, EncodeInfoFile(lines), &error))
        throw EFileError(error);
}

void LoadInfoFile(const QString& fileName, QStringList& lines)
{
    QByteArray bytes;
    QString error;
    if (!ReadRegularFile(fileName, bytes, &error))
        throw EFileError(error);
    lines = DecodeInfoFile(bytes);
}

QString EscapeInfoValue(const QString& value)
{
    QString s = value;
    // A lone CR or LF would end the line on reading and could smuggle in a
    // Name=Value line; store it as the CR LF it stands for.
    if (s.contains(u'\r') || s.contains(u'\n')) {
        QString t;
        t.reserve(s.size() + 8);
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c == u'\r') {
                t += QStringLiteral("\r\n");
                if (i + 1 < s.size() && s.at(i + 1) == u'\n')
                    ++i;
            } else if (c == u'\n') {
                t += QStringLiteral("\r\n");
            } else {
                t += c;
            }
        }
        s = t;
    }
    s.replace(QStringLiteral("^n"), QStringLiteral("^^"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("^n"));
    s.replace(QChar(u'\t'), QStringLiteral("^t"));
    s.replace(QChar(u'\0'), QStringLiteral("^z"));
    return s;
}

QString UnescapeInfoValue(const QString& stored)
{
    QString s = stored;
    s.replace(QStringLiteral("^n"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("^t"), QStringLiteral("\t"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("^z"), QString(QChar(u'\0')), Qt::CaseInsensitive);
    s.replace(QStringLiteral("^^"), QStringLiteral("^n"));
    return s;
}

int InfoIndexOfName(const QStringList& lines, const QString& name)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines.at(i);
        const qsizetype eq = l.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(l).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString InfoGetValue(const QStringList& lines, const QString& name)
{
    const int i = InfoIndexOfName(lines, name);
    if (i < 0)
        return {};
    const QString& l = lines.at(i);
    return l.mid(l.indexOf(u'=') + 1);
}

void InfoSetValue(QStringList& lines, const QString& name, const QString& value)
{
    const int i = InfoIndexOfName(lines, name);
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
        return;
    }
    const QString line = name + u'=' + value;
    if (i >= 0)
        lines[i] = line;
    else
        lines.append(line);
}

} // namespace pulvex
