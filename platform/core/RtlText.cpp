#include "platform/core/RtlText.h"

#include "platform/core/CNumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace pulvex {

QString Trim(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && s.at(b).unicode() <= 0x20)
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.left(e);
}

static inline char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

int CompareText(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = asciiLower(a.at(i).unicode());
        const char16_t y = asciiLower(b.at(i).unicode());
        if (x != y)
            return int(x) - int(y);
    }
    return int(a.size() - b.size());
}

bool SameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int AnsiCompareText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

bool AnsiSameText(const QString& a, const QString& b)
{
    return AnsiCompareText(a, b) == 0;
}

QString Copy(const QString& s, qsizetype index, qsizetype count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return {};
    return s.mid(index - 1, count);
}

qsizetype Pos(const QString& sub, const QString& s)
{
    if (sub.isEmpty())
        return 0;
    return s.indexOf(sub) + 1;
}

QString ReplaceAllNoCase(const QString& s, const QString& from, const QString& to)
{
    if (from.isEmpty())
        return s;
    QString out = s;
    return out.replace(from, to, Qt::CaseInsensitive);
}

bool TryStrToInt(const QString& s, int& value)
{
    const QString t = Trim(s);
    if (t.isEmpty())
        return false;
    qsizetype i = 0;
    bool neg = false;
    if (t.at(0) == u'-' || t.at(0) == u'+') {
        neg = t.at(0) == u'-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t.at(i) == u'0' && (t.at(i + 1) == u'x' || t.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    int64_t acc = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        acc = acc * base + d;
        if (acc > int64_t(0x80000000LL) + (base == 16 ? 0x7FFFFFFFLL : 0))
            return false;
    }
    if (base == 10) {
        if (neg)
            acc = -acc;
        if (acc < INT32_MIN || acc > INT32_MAX)
            return false;
        value = int(acc);
    } else {
        if (acc > 0xFFFFFFFFLL)
            return false;
        value = int(uint32_t(acc));
        if (neg)
            value = -value;
    }
    return true;
}

int StrToIntDef(const QString& s, int def)
{
    int v;
    return TryStrToInt(s, v) ? v : def;
}

namespace {
// Values an int64_t cannot hold would make the conversion undefined; a damaged
// file can bring any bit pattern here.
constexpr double kInt64Edge = 9223372036854775808.0; // 2^63
bool ClampToInt64(double x, int64_t& out)
{
    if (std::isnan(x)) {
        out = 0;
        return true;
    }
    if (x >= kInt64Edge) {
        out = std::numeric_limits<int64_t>::max();
        return true;
    }
    if (x < -kInt64Edge) {
        out = std::numeric_limits<int64_t>::min();
        return true;
    }
    return false;
}
} // namespace

int64_t RoundHalfEven(double x)
{
    int64_t clamped;
    if (ClampToInt64(x, clamped))
        return clamped;
    // Beyond 2^52 every double is whole already (and f + 1 could overflow).
    if (std::fabs(x) >= 4503599627370496.0)
        return int64_t(x);
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5)
        return int64_t(f) + 1;
    if (diff < 0.5)
        return int64_t(f);
    const auto fi = int64_t(f);
    return (fi % 2 == 0) ? fi : fi + 1;
}

int64_t Trunc(double x)
{
    int64_t clamped;
    if (ClampToInt64(x, clamped))
        return clamped;
    return int64_t(x);
}

std::string SignificantDigits(double x, int digits, int& exp10)
{
    // Exact at any precision, so the digits are those of the same value widened; formatting
    // the wider type goes through printf and costs several times more.
    char buf[128];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific,
                                 std::clamp(digits - 1, 0, 60));
    const std::string_view text(buf, r.ec == std::errc() ? size_t(r.ptr - buf) : 0);
    // text: d.ddd...e[+-]XX
    const size_t e = text.find('e');
    std::string mant;
    for (size_t i = 0; i < std::min(e, text.size()); ++i)
        if (text[i] != '.')
            mant += text[i];
    exp10 = 0;
    if (e != std::string::npos) {
        size_t at = e + 1;
        if (at < text.size() && text[at] == '+')
            ++at;
        std::from_chars(text.data() + at, text.data() + text.size(), exp10);
    }
    return mant;
}

QString FormatFixed(double x, int decimals)
{
    if (std::isnan(x))
        return QStringLiteral("NAN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    // 18 significant digits of the value, then decimal rounding half away from zero.
    int exp10 = 0;
    const std::string mant = SignificantDigits(x, 18, exp10);
    // digits of mant represent value = 0.mant * 10^(exp10+1)
    int pointPos = exp10 + 1; // number of digits before the decimal point
    std::string digits = mant;
    if (pointPos <= 0) {
        digits.insert(0, std::string(size_t(1 - pointPos), '0'));
        pointPos = 1;
    }
    const size_t keep = size_t(pointPos + decimals);
    if (digits.size() < keep + 1)
        digits.append(keep + 1 - digits.size(), '0');
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        int i = int(keep) - 1;
        while (i >= 0) {
            if (digits[size_t(i)] == '9') {
                digits[size_t(i)] = '0';
                --i;
            } else {
                ++digits[size_t(i)];
                break;
            }
        }
        if (i < 0) {
            digits.insert(0, "1");
            ++pointPos;
        }
    }
    std::string intPart = digits.substr(0, size_t(pointPos));
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    std::string out = intPart;
    if (decimals > 0)
        out += "." + digits.substr(size_t(pointPos), size_t(decimals));
    bool allZero = out.find_first_not_of("0.") == std::string::npos;
    if (x < 0 && !allZero)
        out.insert(0, "-");
    return QString::fromLatin1(out.c_str());
}

namespace {

struct Token {
    const char16_t* text;
    int len;
};

// Longest tokens first.
constexpr Token kTokens[] = {{u"yyyy", 4}, {u"zzz", 3}, {u"yy", 2}, {u"mm", 2}, {u"dd", 2},
                             {u"hh", 2},   {u"nn", 2},  {u"ss", 2}, {u"m", 1},  {u"d", 1},
                             {u"h", 1},    {u"n", 1},   {u"s", 1}};

int matchToken(const QString& pattern, qsizetype at)
{
    for (int i = 0; i < int(std::size(kTokens)); ++i) {
        const auto& t = kTokens[i];
        if (at + t.len > pattern.size())
            continue;
        bool ok = true;
        for (int k = 0; k < t.len && ok; ++k)
            ok = asciiLower(pattern.at(at + k).unicode()) == t.text[k];
        if (ok)
            return i;
    }
    return -1;
}

int tokenValue(int token, const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    switch (token) {
    case 0: case 2: return d.year();
    case 1: return tm.msec();
    case 3: case 8: return d.month();
    case 4: case 9: return d.day();
    case 5: case 10: return tm.hour();
    case 6: case 11: return tm.minute();
    default: return tm.second();
    }
}

} // namespace

QString FormatDateTimeText(const QString& pattern, const QDateTime& t)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const int tok = matchToken(pattern, i);
        if (tok < 0) {
            out += pattern.at(i++);
            continue;
        }
        const int len = kTokens[tok].len;
        int v = tokenValue(tok, t);
        if (tok == 2)
            v %= 100;
        out += QString::number(v).rightJustified(len == 1 ? 1 : len, u'0');
        i += len;
    }
    return out;
}

QDateTime ParseDateTimeText(const QString& pattern, const QString& text)
{
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
    qsizetype j = 0;
    for (qsizetype i = 0; i < pattern.size();) {
        const int tok = matchToken(pattern, i);
        if (tok < 0) {
            if (j >= text.size() || text.at(j) != pattern.at(i))
                return {};
            ++i;
            ++j;
            continue;
        }
        const int len = kTokens[tok].len;
        // Fixed-width tokens take exactly len digits; one-letter tokens take 1-2.
        const int maxLen = len == 1 ? 2 : len;
        int v = 0, n = 0;
        while (n < maxLen && j < text.size() && text.at(j).isDigit() && text.at(j).unicode() < 128) {
            v = v * 10 + (text.at(j).unicode() - u'0');
            ++j;
            ++n;
        }
        if (n == 0 || (len > 1 && n != len))
            return {};
        switch (tok) {
        case 0: year = v; break;
        case 2: year = 2000 + v; break;
        case 1: msec = v; break;
        case 3: case 8: month = v; break;
        case 4: case 9: day = v; break;
        case 5: case 10: hour = v; break;
        case 6: case 11: minute = v; break;
        default: second = v; break;
        }
        i += len;
    }
    if (j != text.size())
        return {};
    const QDate d(year, month, day);
    const QTime tm(hour, minute, second, msec);
    if (!d.isValid() || !tm.isValid())
        return {};
    return QDateTime(d, tm);
}

} // namespace pulvex
