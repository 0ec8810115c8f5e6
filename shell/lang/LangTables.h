#pragma once
// The language tables: every text the program shows can be replaced by a row of the
// workbooks in the language folder, looked up by a dotted key ("mf.msg23").
#include <QList>
#include <QString>

namespace pulvex {

struct TData {
    QString Key;
    QString Value;
};

// The language folder, ending in "/"; empty when none was found.
extern QString LangDir;
// The language in use; "Russian" when none is configured.
extern QString LanguageName;

// The table's text for `key` (keys ignore the case of ASCII letters), with "^n"
// already turned into CR LF; `def` when the key has no text.
QString GetLangText(const QString& key, const QString& def);

// Module initialisation: finds the language folder from AppDir, reads
// "language.ini", loads every workbook and sorts the table. Warns by message box
// when the folder or "language.ini" is missing. Replaces any earlier table.
void InitLanguage();
// The same from another program folder (tests, tools).
void InitLanguage(const QString& programDir);
// Module finalisation: frees the table and clears LangDir and LanguageName.
void FinalizeLanguage();

// The loaded table, sorted by key (read-only; for checks and measurements).
const QList<TData>& LangTable();

} // namespace pulvex
