#include "sessions/game/GameMessages.h"

#include "platform/core/Cp1251.h"

#include <cstdint>
#include <cstring>

namespace pulvex {

QList<QByteArrayView> SplitMailboxRecords(const QByteArray& bytes, bool* whole)
{
    QList<QByteArrayView> records;
    const char* p = bytes.constData();
    const std::uint64_t total = std::uint64_t(bytes.size());
    std::uint64_t at = 0;
    while (total - at >= 4) {
        const auto* w = reinterpret_cast<const std::uint8_t*>(p + at);
        const std::uint64_t n = std::uint64_t(w[0]) | std::uint64_t(w[1]) << 8 |
                                std::uint64_t(w[2]) << 16 | std::uint64_t(w[3]) << 24;
        // An empty record leaves the next one where it was: only a length past the
        // bytes received makes the rest unreadable.
        if (n > total - at - 4)
            break;
        const char* text = p + at + 4;
        // n may be 0: memchr of no bytes finds nothing.
        const void* nul = n ? std::memchr(text, 0, std::size_t(n)) : nullptr;
        const qsizetype len = nul ? qsizetype(static_cast<const char*>(nul) - text) : qsizetype(n);
        if (n > 0)
            records.append(QByteArrayView(text, len));
        at += 4 + n;
    }
    if (whole)
        *whole = at == total;
    return records;
}

QList<TGameLine> ParseGameMessage(QByteArrayView text)
{
    // Blanks, '=', CR and LF are single ASCII bytes in Windows-1251: the lines are cut
    // in bytes and only names and values are decoded.
    QByteArray s = text.toByteArray();
    s.replace(" = ", "=");
    QList<TGameLine> lines;
    qsizetype at = 0;
    const qsizetype size = s.size();
    while (at < size) {
        qsizetype end = at;
        while (end < size && s[end] != '\r' && s[end] != '\n')
            ++end;
        if (end > at) {
            const QByteArrayView line(s.constData() + at, end - at);
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                lines.append({FromCp1251(line.data(), line.size()), QString()});
            else
                lines.append({FromCp1251(line.data(), eq),
                              FromCp1251(line.data() + eq + 1, line.size() - eq - 1)});
        }
        at = end + 1;
    }
    return lines;
}

QByteArray GameMessage(const QList<TGameLine>& lines)
{
    QString s;
    for (const TGameLine& l : lines)
        s += l.Name + QStringLiteral(" = ") + l.Value + u'\n';
    return ToCp1251(s);
}

QString GamePlayerName(const QString& nickName)
{
    QString s = nickName;
    for (QChar& c : s)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    return s;
}

QByteArray GameSetupMessage(const QString& nickName)
{
    return GameMessage({{QStringLiteral("BFB.TYPE"), QStringLiteral("RR1")},
                        {QStringLiteral("CONTROL.PLAYER"), GamePlayerName(nickName)}});
}

QByteArray GameRRMessage(long long ms)
{
    return "BFB.RR1 = " + QByteArray::number(ms) + '\n';
}

QByteArray GameExitMessage()
{
    return QByteArrayLiteral("SYS.EXIT = 1\n");
}

} // namespace pulvex
