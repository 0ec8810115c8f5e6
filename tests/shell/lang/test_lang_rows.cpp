// The shipped language tables: they load, and they cover every key the code asks for.
#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "shell/lang/LangTables.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

namespace {

const QString kSourceDir = QStringLiteral(PULVEX_SOURCE_DIR);
const QString kAppDir = QStringLiteral(PULVEX_APP_DIR);

struct TableRow {
    QString file;
    int line = 0;
    QStringList cells;
};

QString AsciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

// Every row of resources/language/*.tsv; problems with the files go to `errors`.
QList<TableRow> ReadTables(QStringList& errors)
{
    QList<TableRow> rows;
    const QDir dir(kSourceDir + "/resources/language");
    const QStringList files = dir.entryList({"*.tsv"}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        errors << "no tables in " + dir.path();
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            errors << name + ": cannot be read";
            continue;
        }
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            const QStringList cells = line.split('\t');
            if (i == 0) {
                if (cells != QStringList{"ID", "Russian", "English"})
                    errors << name + ": the header is not ID, Russian, English";
                continue;
            }
            rows.append({name, i + 1, cells});
        }
    }
    return rows;
}

// Keys passed as a literal to GetLangText anywhere in the program's sources.
QHash<QString, QString> KeysInSources()
{
    static const QRegularExpression call(QStringLiteral(
        R"re(GetLangText\s*\(\s*(?:(?:QStringLiteral|QString|QLatin1String|tr)\s*\(\s*)?(?:u8|u|L)?"((?:[^"\\]|\\.)*)")re"));
    QHash<QString, QString> keys; // key -> where it is used first
    const QStringList skipTop = {"tests", "bench", "scripts", "resources", "cmake"};
    QDirIterator it(kSourceDir, {"*.cpp", "*.h", "*.hpp", "*.cc"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(kSourceDir).relativeFilePath(path);
        const QString top = rel.section('/', 0, 0);
        if (top.startsWith('.') || top.startsWith("build") || skipTop.contains(top))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        auto m = call.globalMatch(text);
        while (m.hasNext()) {
            const auto match = m.next();
            QString key = match.captured(1);
            key.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            key.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            if (!key.isEmpty() && !keys.contains(key))
                keys.insert(key, rel);
        }
    }
    return keys;
}

TEST(LangTablesInRepository, EveryRowIsCompleteAndEveryKeyOfTheCodeHasOne)
{
    QStringList errors;
    const QList<TableRow> rows = ReadTables(errors);
    QHash<QString, QString> seen; // ASCII-folded key -> where
    for (const TableRow& r : rows) {
        const QString where = r.file + ":" + QString::number(r.line);
        if (r.cells.size() != 3) {
            errors << where + QString(": %1 cells, expected 3").arg(r.cells.size());
            continue;
        }
        const QString key = Trim(r.cells[0]);
        if (key.isEmpty()) {
            errors << where + ": empty ID";
            continue;
        }
        if (Trim(r.cells[1]).isEmpty())
            errors << where + ": " + key + " has no Russian text";
        if (Trim(r.cells[2]).isEmpty())
            errors << where + ": " + key + " has no English text";
        const QString folded = AsciiLower(key);
        if (seen.contains(folded))
            errors << where + ": " + key + " is also in " + seen.value(folded);
        else
            seen.insert(folded, where);
    }
    const QHash<QString, QString> keys = KeysInSources();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (!seen.contains(AsciiLower(it.key())))
            errors << it.value() + ": \"" + it.key() + "\" has no row in resources/language/";
    errors.sort();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QChar(10)).toStdString();
}

TEST(ShippedLanguage, LoadsFromTheProgramFolderInRussian)
{
    RecordingMessageBoxes boxes;
    {
        ScopedMessageBoxes scope(&boxes);
        InitLanguage(kAppDir);
    }
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(LangDir, kAppDir + "/Language/");
    EXPECT_EQ(LanguageName, "Russian");
    EXPECT_EQ(GetLangText("mf.mm1.1", ""), "Добавить нового участника");
    EXPECT_EQ(GetLangText("mf.l2", ""), "Показать список обследований\r\nдля указанного участника");
    FinalizeLanguage();
}

TEST(ShippedLanguage, EveryRowReadsBackInEnglish)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString lang = tmp.path() + "/Language/";
    ASSERT_TRUE(QDir().mkpath(lang));
    const QDir shipped(kAppDir + "/Language");
    const QStringList books = shipped.entryList({"*.xls"}, QDir::Files);
    ASSERT_FALSE(books.isEmpty());
    for (const QString& b : books)
        ASSERT_TRUE(QFile::copy(shipped.filePath(b), lang + b));
    QFile ini(lang + "language.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("Language=English\r\n");
    ini.close();

    RecordingMessageBoxes boxes;
    {
        ScopedMessageBoxes scope(&boxes);
        InitLanguage(tmp.path());
    }
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(GetLangText("Music.Instrument1", ""), "Acoustic Grand Piano");

    QStringList errors;
    const QList<TableRow> rows = ReadTables(errors);
    for (const TableRow& r : rows) {
        if (r.cells.size() != 3)
            continue;
        QString english = r.cells[2];
        english.replace("^n", "\r\n");
        if (GetLangText(Trim(r.cells[0]), "<missing>") != english)
            errors << r.file + ":" + QString::number(r.line) + ": " + r.cells[0];
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QChar(10)).toStdString();
    EXPECT_EQ(LangTable().size(), rows.size());
    FinalizeLanguage();
}

} // namespace
