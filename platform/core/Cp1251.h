#pragma once
// Windows-1251, the "ANSI code page" of every legacy file the program exchanges.
#include <QByteArray>
#include <QString>

namespace pulvex {

// Characters the code page cannot hold become '?'.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);
QString FromCp1251(const char* data, qsizetype size);

} // namespace pulvex
