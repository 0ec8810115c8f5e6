/*
 * Checks the password scrambling and the file that stores a scrambled password, writing it to a
 * temporary folder and reading it back.
 */
#include "mainwindow/PasswordLock.h"

#include "platform/core/DataFiles.h"
#include "shell/Errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;

TEST(PasswordLock, ScramblingDependsOnEveryCharacterAndOnlyOnTheLengthModulo256)
{
    // A run of 256 characters scrambles to nothing and a run of 257 to one character, so the
    // output length is the input length modulo 256.
    EXPECT_EQ(ScramblePassword(QString(256, u'a')), "");
    EXPECT_EQ(ScramblePassword(QString(257, u'a')).size(), 1);
    EXPECT_NE(ScramblePassword("abc"), ScramblePassword("abd"));
    EXPECT_NE(ScramblePassword("abc"), ScramblePassword("ABC"));
    // Only the low byte of a character counts.
    EXPECT_EQ(ScramblePassword(QString(QChar(0x0441))), ScramblePassword(QString(QChar(0x41))));
    EXPECT_EQ(ScramblePassword("31337"), DefaultScrambledPassword());
}

TEST(PasswordLock, FileHoldsTheCodeUnitsWithoutMark)
{
    QTemporaryDir dir;
    const QString fn = dir.filePath("Options.dat");
    const QString pwd = ScramblePassword("secret");
    WritePasswordFile(fn, pwd);
    QFile f(fn);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file has exactly two bytes per UTF-16 code unit and nothing else, so no byte order mark
    // is written.
    EXPECT_EQ(f.size(), pwd.size() * 2);
    f.close();
    // The variable starts with other text to show that a successful read replaces it.
    QString back = "stale";
    ASSERT_TRUE(ReadPasswordFile(fn, back));
    EXPECT_EQ(back, pwd);
    EXPECT_THROW(WritePasswordFile(dir.filePath("no/such/Options.dat"), pwd), EFileError);
}

TEST(PasswordLock, AFileOfMegabytesIsNotRead)
{
    QTemporaryDir dir;
    const QString fn = dir.filePath("Options.dat");
    WritePasswordFile(fn, ScramblePassword("secret"));
    // One byte past kMaxSettingsFileSize makes the read refuse the file and leave its output as it
    // was.
    ASSERT_TRUE(QFile::resize(fn, kMaxSettingsFileSize + 1));
    QString back = "kept";
    EXPECT_FALSE(ReadPasswordFile(fn, back));
    EXPECT_EQ(back, "kept");
}
