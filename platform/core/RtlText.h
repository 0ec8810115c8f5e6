#pragma once
// The string, number and date semantics the program's files and records were
// written with. Two comparison families stay apart on purpose: ASCII-only case
// folding (CompareText, SameText) and full Unicode folding (AnsiSameText).
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <string>

namespace pulvex {

// Removes every character up to U+0020 at both ends (control characters included).
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// ASCII-only case folding: 'A'..'Z' equal 'a'..'z'; Cyrillic letters compare by code.
int CompareText(const QString& a, const QString& b);
bool SameText(const QString& a, const QString& b);
// Full Unicode case folding.
int AnsiCompareText(const QString& a, const QString& b);
bool AnsiSameText(const QString& a, const QString& b);

// 1-based substring; out-of-range positions and counts are clamped, never fail.
QString Copy(const QString& s, qsizetype index, qsizetype count);
// 1-based position of sub in s, 0 when absent.
qsizetype Pos(const QString& sub, const QString& s);

// Replaces every occurrence, matching letters without regard to case.
QString ReplaceAllNoCase(const QString& s, const QString& from, const QString& to);

// Decimal integer with optional sign and surrounding blanks (also "$" hex); else def.
int StrToIntDef(const QString& s, int def);
bool TryStrToInt(const QString& s, int& value);

// Ties to the even neighbour: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2. Both helpers are
// total: NaN gives 0, values beyond the int64_t range its nearest limit.
int64_t RoundHalfEven(double x);
// Towards zero.
int64_t Trunc(double x);

// Fixed notation with '.' and `decimals` digits; decimal ties round away from
// zero (801.25 with one decimal is "801.3"), judged on 18 significant digits of
// the value as the original's extended-precision conversion did.
QString FormatFixed(double x, int decimals);

// The first `digits` significant decimal digits of |x| (rounded) and the decimal
// exponent of the first one: 1234.5 with 3 digits gives "123" and 3.
std::string SignificantDigits(double x, int digits, int& exp10);

// Date patterns of the records: "dd-mm-yyyy hh:nn:ss", "yyyy-mm-dd-hh-nn-ss",
// "yyyymmddhhnnss"; "nn" is minutes, "mm" is always the month, "zzz" milliseconds.
QString FormatDateTimeText(const QString& pattern, const QDateTime& t);
// Strict inverse of FormatDateTimeText for the numeric tokens; invalid on mismatch.
QDateTime ParseDateTimeText(const QString& pattern, const QString& text);

} // namespace pulvex
