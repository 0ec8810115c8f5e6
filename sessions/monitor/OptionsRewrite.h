#pragma once
// Changes one Name=Value line of the options file in place. Every other byte of
// the file (its lines, their Windows-1251 text and their line ends) stays as it
// was, and the file is replaced as a whole, so a crash never leaves half of it.
#include <QByteArray>
#include <QString>

namespace pulvex {

// The bytes of an options file with the value of the first line named `name`
// (letter case ignored, as the options reader does) set to `value`; without
// such a line, "name=value" is added at the end with the file's own line end.
QByteArray SetOptionsTextValue(const QByteArray& bytes, const QString& name, const QString& value);

// Rewrites an existing file; false when it is missing or cannot be replaced.
// Never creates the file.
bool SetOptionsFileValue(const QString& fileName, const QString& name, const QString& value);

} // namespace pulvex
