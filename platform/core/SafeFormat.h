#pragma once
// A formatter for "%s", "%d", "%x", "%f", "%e", "%g", "%n" patterns with index,
// width and precision. Patterns come from translated language tables, so a
// pattern that does not match its arguments never crashes: a missing argument
// leaves its directive as written, a mismatched one is converted as well as it can.
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace pulvex {

QString FormatText(const QString& pattern, const QVariantList& args);

template <typename... A>
QString SafeFormat(const QString& pattern, const A&... args)
{
    return FormatText(pattern, QVariantList{QVariant::fromValue(args)...});
}

} // namespace pulvex
