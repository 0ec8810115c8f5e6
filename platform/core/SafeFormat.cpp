#include "platform/core/SafeFormat.h"

#include "platform/core/CNumberText.h"
#include "platform/core/RtlText.h"

#include <algorithm>
#include <cmath>

namespace pulvex {
namespace {

bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::UChar: case QMetaType::SChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// A real given to an integer directive, truncated; false when no 64-bit
// integer holds it (converting those is undefined behaviour).
bool realToInteger(double x, qlonglong& n)
{
    if (!(std::fabs(x) < 9.2e18))
        return false;
    n = static_cast<qlonglong>(x);
    return true;
}

QString asText(const QVariant& v)
{
    if (isFloating(v))
        return FormatFixed(v.toDouble(), 2);
    return v.toString();
}

QString groupThousands(const QString& fixed)
{
    qsizetype point = fixed.indexOf(u'.');
    if (point < 0)
        point = fixed.size();
    qsizetype start = fixed.startsWith(u'-') ? 1 : 0;
    QString out = fixed;
    for (qsizetype i = point - 3; i > start; i -= 3)
        out.insert(i, u' ');
    return out;
}

QString formatOne(QChar type, const QVariant& arg, int prec)
{
    switch (type.toLower().unicode()) {
    case u'd': case u'u': {
        qlonglong n;
        if (isIntegral(arg)) {
            n = arg.toLongLong();
        } else if (isFloating(arg)) {
            if (!realToInteger(arg.toDouble(), n))
                return asText(arg);
        } else {
            bool ok = false;
            n = Trim(arg.toString()).toLongLong(&ok);
            if (!ok)
                return arg.toString();
        }
        QString digits = QString::number(n < 0 ? 0 - qulonglong(n) : qulonglong(n));
        if (prec > digits.size())
            digits = digits.rightJustified(prec, u'0');
        return n < 0 ? u'-' + digits : digits;
    }
    case u'x': {
        qulonglong n;
        if (isFloating(arg)) {
            qlonglong v;
            if (!realToInteger(arg.toDouble(), v))
                return asText(arg);
            n = static_cast<qulonglong>(v);
        } else if (isIntegral(arg)) {
            n = static_cast<qulonglong>(arg.toLongLong());
            if (arg.typeId() == QMetaType::Int)
                n = static_cast<quint32>(arg.toInt());
        } else {
            bool ok = false;
            n = Trim(arg.toString()).toULongLong(&ok);
            if (!ok)
                return arg.toString();
        }
        QString digits = QString::number(n, 16).toUpper();
        if (prec > digits.size())
            digits = digits.rightJustified(prec, u'0');
        return digits;
    }
    case u'f': case u'n': case u'm': case u'e': case u'g': {
        bool ok = true;
        double x = (isIntegral(arg) || isFloating(arg)) ? arg.toDouble()
                                                        : Trim(arg.toString()).toDouble(&ok);
        if (!ok)
            return arg.toString();
        const QChar t = type.toLower();
        if (t == u'f' || t == u'm')
            return FormatFixed(x, prec < 0 ? 2 : prec);
        if (t == u'n')
            return groupThousands(FormatFixed(x, prec < 0 ? 2 : prec));
        // Floats carry at most 18 significant digits; more would only cut the
        // text (and its exponent) short in the buffer.
        const int digits = prec < 0 ? 15 : std::clamp(prec, 1, 18);
        const std::string text = t == u'e'
                                     ? CNumberText(x, std::chars_format::scientific, digits - 1)
                                     : CNumberText(x, std::chars_format::general, digits);
        return QString::fromLatin1(text.c_str()).toUpper();
    }
    case u's': case u'p': default: {
        QString s = asText(arg);
        if (prec >= 0 && prec < s.size())
            s.truncate(prec);
        return s;
    }
    }
}

} // namespace

QString FormatText(const QString& pattern, const QVariantList& args)
{
    QString out;
    int next = 0;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && pattern.at(i + 1) == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        const qsizetype start = i++;
        auto readNumber = [&](int& value) -> bool {
            if (i < n && pattern.at(i) == u'*') {
                ++i;
                // An argument meant for another directive may be any number.
                if (next < args.size()) {
                    const QVariant& a = args.at(next++);
                    qlonglong v = 0;
                    if (isFloating(a))
                        realToInteger(a.toDouble(), v);
                    else
                        v = a.toLongLong();
                    value = int(std::clamp<qlonglong>(v, -100000, 100000));
                }
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && pattern.at(i).isDigit() && pattern.at(i).unicode() < 128) {
                value = std::min(value * 10 + (pattern.at(i).unicode() - u'0'), 100000);
                ++i;
                any = true;
            }
            return any;
        };
        int argIndex = -1;
        {
            qsizetype j = i;
            int num = 0;
            while (j < n && pattern.at(j).isDigit() && pattern.at(j).unicode() < 128) {
                num = std::min(num * 10 + (pattern.at(j).unicode() - u'0'), 100000);
                ++j;
            }
            if (j > i && j < n && pattern.at(j) == u':') {
                argIndex = num;
                i = j + 1;
            }
        }
        bool left = false;
        if (i < n && pattern.at(i) == u'-') {
            left = true;
            ++i;
        }
        int width = -1;
        if (!readNumber(width))
            width = -1;
        int prec = -1;
        if (i < n && pattern.at(i) == u'.') {
            ++i;
            if (!readNumber(prec))
                prec = 0;
        }
        if (i >= n || !QStringLiteral("dusxfegnmpDUSXFEGNMP").contains(pattern.at(i))) {
            // Not a directive we know: keep the text as written.
            out += pattern.mid(start, i - start);
            continue;
        }
        const QChar type = pattern.at(i++);
        if (argIndex >= 0)
            next = argIndex;
        if (next >= args.size()) {
            out += pattern.mid(start, i - start);
            continue;
        }
        QString text = formatOne(type, args.at(next++), prec);
        if (width > text.size())
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
    }
    return out;
}

} // namespace pulvex
