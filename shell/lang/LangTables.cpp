#include "shell/lang/LangTables.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ResourcePath.h"
#include "platform/core/RtlText.h"
#include "shell/Paths.h"
#include "shell/lang/LangFolder.h"
#include "shell/lang/LangWorkbook.h"
#include "shell/lang/WorkbookReader.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace pulvex {

QString LangDir;
QString LanguageName;

namespace {

QList<TData> g_table;

void Warn(const QString& text)
{
    ShowMessage(MsgKind::Warning, QStringLiteral("Language warning"), text, mbOK, nullptr);
}

// Every "*.xls" of the folder, by name, so the result never depends on the file system.
QStringList WorkbookFiles(const QString& dir)
{
    QStringList files;
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        if (name.startsWith(u'.') || !name.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
            continue;
        files.append(fi.absoluteFilePath());
    }
    return files;
}

void LoadTables()
{
    const std::unique_ptr<IWorkbookReader> book = CreateXlsWorkbookReader();
    for (const QString& file : WorkbookFiles(LangDir)) {
        // A workbook that cannot be read is skipped like one without the needed columns.
        if (!book->Open(file))
            continue;
        LoadLangWorkbook(*book, LanguageName, g_table);
        book->Close();
    }
    // Stable, so of two rows with the same key the one loaded first wins.
    std::stable_sort(g_table.begin(), g_table.end(),
                     [](const TData& a, const TData& b) { return CompareText(a.Key, b.Key) < 0; });
}

} // namespace

QString GetLangText(const QString& key, const QString& def)
{
    qsizetype low = 0;
    qsizetype high = g_table.size() - 1;
    bool found = false;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        const int c = CompareText(g_table.at(middle).Key, key);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0)
                found = true;
        }
    }
    if (!found)
        return def;
    const QString& value = g_table.at(low).Value;
    return value.isEmpty() ? def : value;
}

void InitLanguage()
{
    InitLanguage(AppDir);
}

void InitLanguage(const QString& programDir)
{
    FinalizeLanguage();
    core::SetLangLookup(&GetLangText);
    LangDir = FindLanguageDir(programDir);
    if (LangDir.isEmpty()) {
        Warn(QStringLiteral("Language folder not found."));
    } else {
        const QString ini = FindPathNoCase(LangDir, QStringLiteral("language.ini"));
        if (ini.isEmpty() || !QFileInfo(ini).isFile()) {
            Warn(QStringLiteral("Language.ini file not found."));
        } else {
            LanguageName = ReadLanguageSetting(ini);
            if (LanguageName.isEmpty())
                LanguageName = QStringLiteral("Russian");
            LoadTables();
        }
    }
    if (LanguageName.isEmpty())
        LanguageName = QStringLiteral("Russian");
}

void FinalizeLanguage()
{
    core::SetLangLookup(nullptr);
    g_table.clear();
    g_table.squeeze();
    LangDir.clear();
    LanguageName.clear();
}

const QList<TData>& LangTable()
{
    return g_table;
}

} // namespace pulvex
