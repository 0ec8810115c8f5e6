#pragma once
// The scrambled password that hides the personal data of the participant card.
#include <QString>

namespace pulvex {

// Keyed XOR with a running key over the first (length mod 256) characters;
// passwords are only ever compared and stored in this form.
QString ScramblePassword(const QString& s);
// The scrambled password in force when there is no "Options.dat".
QString DefaultScrambledPassword();
// "Options.dat": UTF-16 little-endian code units, no byte-order mark. Reading
// keeps `pwd` as far as it was read; writing throws EFileError.
bool ReadPasswordFile(const QString& fileName, QString& pwd);
void WritePasswordFile(const QString& fileName, const QString& pwd);

} // namespace pulvex
