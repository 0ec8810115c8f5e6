#include "shell/lang/LangWorkbook.h"

#include "platform/core/RtlText.h"

namespace pulvex {
namespace {

constexpr int kLastHeaderColumn = 255;

// The first column of row 1 whose trimmed text is `name`, 0 when there is none.
int FindColumn(const IWorkbookReader& book, const QString& name)
{
    for (int col = 1; col <= kLastHeaderColumn; ++col)
        if (AnsiSameText(Trim(book.CellText(1, col)), name))
            return col;
    return 0;
}

} // namespace

void LoadLangWorkbook(const IWorkbookReader& book, const QString& languageName, QList<TData>& table)
{
    const int idCol = FindColumn(book, QStringLiteral("ID"));
    const int langCol = FindColumn(book, languageName);
    const int russianCol = FindColumn(book, QStringLiteral("Russian"));
    const int englishCol = FindColumn(book, QStringLiteral("English"));
    if (idCol == 0)
        return;
    const int textCol = langCol ? langCol : englishCol ? englishCol : russianCol;
    if (textCol == 0)
        return;

    for (int row = 2;; ++row) {
        const QString key = Trim(book.CellText(row, idCol));
        if (key.isEmpty())
            break;
        QString value = book.CellText(row, textCol);
        if (value.isEmpty() && englishCol)
            value = book.CellText(row, englishCol);
        if (value.isEmpty() && russianCol)
            value = book.CellText(row, russianCol);
        if (value.isEmpty())
            continue;
        // Done once here rather than on every lookup; the result is the same.
        value.replace(QStringLiteral("^n"), QStringLiteral("\r\n"));
        table.append(TData{key, value});
    }
}

} // namespace pulvex
