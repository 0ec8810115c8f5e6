#include "shell/Paths.h"

#include "common/Requirements.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace pulvex;

TEST(Paths, DerivedFromTheProgramFolder)
{
    InitPaths();
    EXPECT_TRUE(AppDir.endsWith('/'));
    EXPECT_TRUE(QDir(AppDir).exists());
    SetAppDir("/tmp/x/");
    EXPECT_EQ(AppDir, "/tmp/x/");
    EXPECT_EQ(DBDir, "/tmp/x/DB/");
    EXPECT_EQ(OptionsFileName, "/tmp/x/options.ini");
}

namespace {

// Every number table runs under each locale: the application object switches LC_NUMERIC to the
// user's, and stored numbers must not notice.
class NumberTexts : public test::UnderEachNumberLocale {};

INSTANTIATE_TEST_SUITE_P(Locales, NumberTexts, testing::ValuesIn(test::NumberLocales));

} // namespace

TEST_P(NumberTexts, FloatToDotTextGeneralFormat)
{
    struct Row { float x; const char* expected; } rows[] = {
        {0.1f, "0.100000001490116"}, {0.5f, "0.5"}, {2.0f, "2"}, {0.0f, "0"},
        {-1.25f, "-1.25"}, {300.0f, "300"}, {66.0f, "66"}, {1e15f, "999999986991104"},
        {1e16f, "1.00000002725642E16"}, {0.00001f, "9.99999974737875E-6"},
        {0.0001f, "9.99999974737875E-5"}, {0.00012f, "0.000119999996968545"},
        {0.00005f, "4.99999987368938E-5"}, {123456.789f, "123456.7890625"},
        {1e-20f, "9.99999968265523E-21"}};
    for (const auto& r : rows)
        EXPECT_EQ(FloatToDotText(r.x), r.expected) << r.x;
    EXPECT_EQ(DoubleToDotText(1e15), "1E15");
    EXPECT_EQ(DoubleToDotText(0.001), "0.001");
}

TEST_P(NumberTexts, DotTextToFloatDefReadsOnlyTheDot)
{
    struct Row { const char* s; float expected; } rows[] = {
        {"1.5", 1.5f}, {"1,5", 3.0f}, {"", 3.0f}, {" -2.25 ", -2.25f}, {"+4", 4.0f},
        {"1e3", 1000.0f}, {"1.E-2", 0.01f}, {".5", 0.5f}, {"abc", 3.0f}, {"1.5x", 3.0f},
        {"inf", 3.0f}, {"nan", 3.0f}, {"1e400", 3.0f}, {"--1", 3.0f}, {"0x10", 3.0f},
        {"1 000", 3.0f}, {"1\u202f000", 3.0f}};
    for (const auto& r : rows)
        EXPECT_EQ(DotTextToFloatDef(QString::fromUtf8(r.s), 3.0f), r.expected) << r.s;
    for (float x : {0.1f, 300.0f, 66.0f, 801.25f, -1.5e-7f, 3.4e38f})
        EXPECT_EQ(DotTextToFloatDef(FloatToDotText(x), 0), x) << x;
}

TEST_P(NumberTexts, FloatToShortText)
{
    struct Row { float x; const char* expected; } rows[] = {
        {0.0000005f, "0"}, {0.000001f, "0"}, {-5.0f, "0"}, {1.0f, "1.000"}, {0.5f, "0.500"},
        {1234.5f, "1234.5"},
        {12.34f, "12.3"}, {2.25f, "2.3"}, {0.0f, "0"}, {1234567.0f, "1234567.0"}};
    for (const auto& r : rows)
        EXPECT_EQ(FloatToShortText(r.x), r.expected) << r.x;
}

TEST(TimeTexts, MinSec)
{
    EXPECT_EQ(NormalizeMinSecText("1 :5 "), "10:50");
    EXPECT_EQ(NormalizeMinSecText("12"), "00:00");
    EXPECT_EQ(NormalizeMinSecText("03:00:99"), "03:00:99");
    struct Row { const char* s; int expected; } rows[] = {
        {"03:00", 180}, {"0x:05", 5}, {"12:3", 0}, {"", 0}, {"99:59", 5999}, {"ab:cd", 0}};
    for (const auto& r : rows)
        EXPECT_EQ(MinSecTextToSeconds(r.s), r.expected) << r.s;
}

TEST(FileNames, MakeValidFileName)
{
    EXPECT_EQ(MakeValidFileName(QString::fromUtf8("A/B:C?Ё")), QString::fromUtf8("A_B_C_Ё"));
    EXPECT_EQ(MakeValidFileName(QString::fromUtf8("\"*<>\\|")), "______");
    EXPECT_EQ(MakeValidFileName(QString("a") + QChar(0) + "b\tc"), "a_b_c");
}

TEST(RunProgram, QuotedPathWithBlanksStartsInItsOwnFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/with blanks";
    QDir().mkpath(folder);
    const QString script = folder + "/run me.sh";
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\npwd > out.txt\necho \"$1|$2\" >> out.txt\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    // The absolute name, and one relative to the current folder (the program's folder is
    // another one).
    for (const QString& name : {script, QStringLiteral("with blanks/run me.sh")}) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(folder + "/out.txt");
        ProcessInfo info;
        ASSERT_TRUE(RunProgram(name, "one \"two three\"", info));
        int status = 0;
        ASSERT_EQ(waitpid(info.pid, &status, 0), info.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        QFile out(folder + "/out.txt");
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(out.readAll()), folder + "\none|two three\n");
    }
    ProcessInfo info;
    EXPECT_FALSE(RunProgram(folder + "/missing", "", info));
}
