#pragma once
// Where the language workbooks live and which language the user chose.
#include <QString>

namespace pulvex {

// The first folder named "Language" (any letter case) in `programDir` or in a
// folder above it, ending in "/"; empty when there is none.
QString FindLanguageDir(const QString& programDir);

// The value of "Language" in a Windows-1251 "Name=Value" file: the first line whose
// name equals "Language" without regard to case, value unchanged. Empty when the
// file or the line is missing.
QString ReadLanguageSetting(const QString& iniFileName);

} // namespace pulvex
