#pragma once
// One language workbook: a header row naming the columns, then one text per row.
#include "shell/lang/LangTables.h"
#include "shell/lang/WorkbookReader.h"

namespace pulvex {

// Appends the rows of an opened workbook to `table`, taking the texts of the
// `languageName` column (else "English", else "Russian"). A workbook without an
// "ID" column or without any text column adds nothing. "^n" becomes CR LF.
void LoadLangWorkbook(const IWorkbookReader& book, const QString& languageName,
                      QList<TData>& table);

} // namespace pulvex
