#include "XlsBuilder.h"
#include "platform/core/MessageBoxes.h"
#include "shell/lang/LangTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pulvex;

namespace {

const QString kFixtures = QStringLiteral(LANG_FIXTURE_DIR);

// A program folder in a temporary place, with or without a language folder.
class LangFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        NewRoot();
    }
    // A fresh folder tree, so the rows of a table do not see each other's files.
    void NewRoot()
    {
        root = tmp.path() + "/r" + QString::number(++rootCount);
        program = root + "/top/prog/";
        ASSERT_TRUE(QDir().mkpath(program));
    }
    void TearDown() override { FinalizeLanguage(); }

    // Makes `relDir` (below the current root) with the given fixture workbooks,
    // each copied under its new name ("languages" or "languages=a.xls").
    QString MakeLangDir(const QString& relDir, const QStringList& books)
    {
        const QString dir = root + "/" + relDir + "/";
        EXPECT_TRUE(QDir().mkpath(dir));
        for (const QString& b : books) {
            const QStringList parts = b.split('=');
            const QString target = parts.size() > 1 ? parts[1] : parts[0] + ".xls";
            EXPECT_TRUE(QFile::copy(kFixtures + "/" + parts[0] + ".xls", dir + target))
                << b.toStdString();
        }
        return dir;
    }
    static void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void Init()
    {
        boxes.requests.clear();
        ScopedMessageBoxes scope(&boxes);
        InitLanguage(program);
    }

    QTemporaryDir tmp;
    QString root;
    QString program;
    int rootCount = 0;
    RecordingMessageBoxes boxes;
};

TEST_F(LangFolderTest, WithoutALanguageFolderWarnsOnceAndReturnsDefaults)
{
    Init();
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].caption, "Language warning");
    EXPECT_EQ(boxes.requests[0].text, "Language folder not found.");
    EXPECT_EQ(boxes.requests[0].buttons, mbOK);
    EXPECT_TRUE(boxes.requests[0].owner.isNull());
    EXPECT_EQ(LanguageName, "Russian");
    EXPECT_EQ(GetLangText("k.all", "по умолчанию"), "по умолчанию");
    EXPECT_EQ(GetLangText("k.all", ""), "");
}

TEST_F(LangFolderTest, WithoutLanguageIniWarnsAndLoadsNothing)
{
    MakeLangDir("top/prog/Language", {"languages"});
    Init();
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].caption, "Language warning");
    EXPECT_EQ(boxes.requests[0].text, "Language.ini file not found.");
    EXPECT_EQ(LangDir, program + "Language/");
    EXPECT_EQ(LanguageName, "Russian");
    EXPECT_TRUE(LangTable().isEmpty());
    EXPECT_EQ(GetLangText("k.all", "def"), "def");
}

TEST_F(LangFolderTest, FolderIsFoundBesideTheProgramOrAboveItInAnyLetterCase)
{
    struct Row {
        const char* folder;
        const char* expectedBelowRoot;
    } rows[] = {
        {"top/prog/Language", "top/prog/Language/"},
        {"top/LANGUAGE", "top/LANGUAGE/"},
        {"language", "language/"},
    };
    for (const Row& r : rows) {
        NewRoot();
        const QString dir = MakeLangDir(r.folder, {"languages"});
        WriteFile(dir + "language.ini", "Language=English\r\n");
        Init();
        EXPECT_TRUE(boxes.requests.isEmpty()) << r.folder;
        EXPECT_EQ(LangDir, root + "/" + r.expectedBelowRoot) << r.folder;
        EXPECT_EQ(GetLangText("k.all", "def"), "Eng") << r.folder;
    }
}

TEST_F(LangFolderTest, TheLanguageColumnFallsBackToEnglishThenRussian)
{
    struct Row {
        QByteArray ini;
        QStringList books;
        const char* name; // LanguageName
        const char* key;
        const char* expected; // "def": the caller's default
    } rows[] = {
        {"Language=German\r\n", {"languages"}, "German", "k.all", "Deu"},
        {"language=GERMAN\n", {"languages"}, "GERMAN", "k.all", "Deu"},
        {"Other=1\r\nLanguage=English\r\nLanguage=German\r\n",
         {"languages"},
         "English",
         "k.all",
         "Eng"},
        {"Language=French\r\n", {"languages"}, "French", "k.all", "Eng"},
        {"Language=\r\n", {"languages"}, "Russian", "k.all", "Рус"},
        {"", {"languages"}, "Russian", "k.all", "Рус"},
        // The value is taken as it stands, so a trailing blank names no column.
        {"Language=German \r\n", {"languages"}, "German ", "k.all", "Eng"},
        {"Language = German\r\n", {"languages"}, "Russian", "k.all", "Рус"},
        // Read as ANSI: the byte-order mark hides the first line's name.
        {"\xEF\xBB\xBFLanguage=English\r\n", {"languages"}, "Russian", "k.all", "Рус"},
        {"Language=French\r\n", {"russian_only"}, "French", "r.key", "только русский"},
        {"Language=German\r\n", {"german_only"}, "German", "g.key", "nur deutsch"},
        {"Language=French\r\n", {"german_only"}, "French", "g.key", "def"},
        {"Language=English\r\n", {"no_id"}, "English", "n.key", "def"},
    };
    for (const Row& r : rows) {
        NewRoot();
        const QString dir = MakeLangDir("top/prog/Language", r.books);
        WriteFile(dir + "language.ini", r.ini);
        Init();
        EXPECT_TRUE(boxes.requests.isEmpty());
        EXPECT_EQ(LanguageName, QString::fromUtf8(r.name)) << r.ini.constData();
        EXPECT_EQ(GetLangText(r.key, "def"), QString::fromUtf8(r.expected))
            << r.ini.constData() << " " << r.key;
    }
}

class LangRowsTest : public LangFolderTest {
protected:
    void Load(const char* language)
    {
        NewRoot();
        const QString dir = MakeLangDir("top/prog/Language", {"languages"});
        WriteFile(dir + "language.ini", QByteArray("Language=") + language + "\r\n");
        Init();
        ASSERT_TRUE(boxes.requests.isEmpty());
    }
};

TEST_F(LangRowsTest, RowsOfTheGermanTable)
{
    Load("German");
    struct Row {
        const char* key;
        const char* expected;
    } rows[] = {
        {"k.all", "Deu"},
        {"k.noGerman", "Eng2"},    // empty cell: the English text
        {"k.onlyRussian", "Рус3"}, // then the Russian one
        {"k.none", "def"},         // no text at all: the row is dropped
        {"k.break", "p\r\nq"},
        {"k.trim", "Leer"},     // the ID cell is trimmed
        {" k.trim", "def"},     // the caller's key is not
        {"mixed.case", "oben"}, // ASCII letters ignore case
        {"MIXED.case", "oben"},
        {"Ключ.Б", "kyrillisch"},
        {"ключ.б", "def"},  // other letters do not
        {"k.num", "7"},     // number cells read as text
        {"k.after", "def"}, // an empty ID ended the workbook
        {"", "def"},
        {"k", "def"},
        {"zzz", "def"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GetLangText(QString::fromUtf8(r.key), "def"), QString::fromUtf8(r.expected))
            << r.key;
    EXPECT_EQ(LangTable().size(), 9);
}

TEST_F(LangRowsTest, LineBreaksOnlyForLowerCaseN)
{
    Load("Russian");
    EXPECT_EQ(GetLangText("k.break", ""), "a\r\nb^\r\nn");
    EXPECT_EQ(GetLangText("k.num", ""), "12");
    FinalizeLanguage();
    Load("English");
    EXPECT_EQ(GetLangText("k.break", ""), "x^Ny");
    EXPECT_EQ(GetLangText("k.num", ""), "2.5");
    EXPECT_EQ(GetLangText("k.keep", ""), "  blanks  "); // texts are not trimmed
}

TEST_F(LangFolderTest, WorkbooksLoadInNameOrderAndOtherFilesAreIgnored)
{
    // "a.xls" sorts first, so its row wins over the same key (other case) in "b.XLS".
    const QString dir = MakeLangDir("top/prog/Language",
                                    {"dup_second=b.XLS", "dup_first=a.xls", "languages=.hidden.xls",
                                     "russian_only=r.xlsx", "german_only=g.xls.bak"});
    WriteFile(dir + "broken.xls", "not a workbook");
    WriteFile(dir + "language.ini", "Language=English");
    Init();
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(GetLangText("Dup.Key", "def"), "first");
    EXPECT_EQ(LangTable().size(), 2);
    EXPECT_EQ(GetLangText("k.all", "def"), "def");
    EXPECT_EQ(GetLangText("r.key", "def"), "def");
    EXPECT_EQ(GetLangText("g.key", "def"), "def");
}

TEST_F(LangFolderTest, DamagedWorkbooksAreSkippedAndTheOthersStillLoad)
{
    using namespace pulvex::xlstest;
    const QString dir = MakeLangDir("top/prog/Language", {"dup_first"});
    const QStringList strings = {"ID", "English", "bad.key", "bad"};
    const QByteArray cells =
        LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(1, 0, 2) + LabelSst(1, 1, 3);
    CompoundLayout layout;
    QByteArray loop =
        CompoundFile(WorkbookStream(strings + QStringList{QString(6000, 'x')}, cells), &layout);
    Put32(loop, layout.fat + 4 * 3, 1);
    WriteFile(dir + "b_loop.xls", loop);
    WriteFile(dir + "c_cut.xls", CompoundFile(WorkbookStream(strings, cells)).chopped(100));
    WriteFile(dir + "d_huge_text.xls",
              CompoundFile(WorkbookStream({}, cells, Record(0xFC, U32(1) + U32(1) + U16(0xFFFF)))));
    // Neither a FIFO nor an oversized file may hold the start-up.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + "e_fifo.xls").constData(), 0600), 0);
    QFile big(dir + "f_big.xls");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(64 << 20));
    big.close();
    WriteFile(dir + "language.ini", "Language=English");
    Init();
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_EQ(GetLangText("Dup.Key", "def"), "first");
    EXPECT_EQ(GetLangText("bad.key", "def"), "def");
    EXPECT_EQ(LangTable().size(), 1);
}

TEST_F(LangFolderTest, InitialisingAgainReplacesTheTableAndFinalisingClearsIt)
{
    const QString dir = MakeLangDir("top/prog/Language", {"dup_first"});
    WriteFile(dir + "language.ini", "Language=English");
    Init();
    Init();
    EXPECT_EQ(LangTable().size(), 1);
    FinalizeLanguage();
    EXPECT_TRUE(LangTable().isEmpty());
    EXPECT_TRUE(LangDir.isEmpty());
    EXPECT_TRUE(LanguageName.isEmpty());
    EXPECT_EQ(GetLangText("dup.key", "def"), "def");
}

} // namespace
