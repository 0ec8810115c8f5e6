#pragma once
// Numbers as the results view shows them: the decimal separator of the program's
// display (DecimalSeparator), never the process locale.
#include <QLocale>
#include <QString>

namespace pulvex {

// dotText with its '.' replaced by the display separator.
QString DisplayDecimal(QString dotText);
// FloatToShortText with the display separator.
QString DisplayShortText(float x);
// Fixed notation with `decimals` digits (ties away from zero) and the display separator.
QString DisplayFixed(double x, int decimals);
// The locale of charts and number edits: the display separator, no group separator.
QLocale DisplayLocale();

} // namespace pulvex
