/*
 * Tests the options rewrite at two levels. SetOptionsTextValue changes the value of the first line
 * whose name matches, ignoring letter case. If no line matches, it appends one using the file's
 * own line ending. SetOptionsFileValue applies that to a file on disk: it never creates a missing
 * file, and it replaces the file with a new one that keeps the old permissions and leaves no
 * temporary file behind. It refuses files larger than kMaxSettingsFileSize and leaves the old
 * bytes in place when the disk is full.
 */
#include "sessions/monitor/OptionsRewrite.h"

#include "common/FullDisk.h"
#include "platform/core/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pulvex;

namespace {

// One rewrite row: the bytes given, the bytes expected back, and the text reported if they differ.
struct RewriteCase {
    const char* what;
    QByteArray before;
    QByteArray after;
};

} // namespace

TEST(OptionsRewrite, ChangesOnlyTheValueOfTheFirstMatchingLine)
{
    const QString v = QStringLiteral("ECG_QVL");
    // A name matches only when it runs exactly up to the '='. The line ending of an appended line
    // copies the file's: LF for an LF file, CR LF otherwise. An empty file gets CR LF, and a last
    // line without an ending gains one before the appended line.
    const RewriteCase cases[] = {
        {"value replaced, other lines and CR LF kept",
         "Lang=\xD0\xF3\xF1\r\nDeviceType=PPG\r\nDefSesTime=05:00\r\n",
         "Lang=\xD0\xF3\xF1\r\nDeviceType=ECG_QVL\r\nDefSesTime=05:00\r\n"},
        {"name matched in any letter case, its spelling kept", "devicetype=PPG\n",
         "devicetype=ECG_QVL\n"},
        {"only the first of two lines", "DeviceType=PPG\r\nDeviceType=ECG_QVL_L\r\n",
         "DeviceType=ECG_QVL\r\nDeviceType=ECG_QVL_L\r\n"},
        {"last line without a line end", "A=1\r\nDeviceType=ECG_QVL_L",
         "A=1\r\nDeviceType=ECG_QVL"},
        {"CR line ends and empty lines", "A=1\r\rDeviceType=\rB=2\r",
         "A=1\r\rDeviceType=ECG_QVL\rB=2\r"},
        {"a longer name or a value holding the name is another line",
         "DeviceTypes=1\nX=DeviceType=PPG\n",
         "DeviceTypes=1\nX=DeviceType=PPG\nDeviceType=ECG_QVL\n"},
        {"a name with blanks is another name", "DeviceType =PPG\r\n",
         "DeviceType =PPG\r\nDeviceType=ECG_QVL\r\n"},
        {"added with the file's LF", "A=1\nB=2\n", "A=1\nB=2\nDeviceType=ECG_QVL\n"},
        {"added after a last line without a line end", "A=1\r\nB=2",
         "A=1\r\nB=2\r\nDeviceType=ECG_QVL\r\n"},
        {"empty file", "", "DeviceType=ECG_QVL\r\n"},
    };
    // The value is the same for every row; only the text around it changes.
    for (const RewriteCase& c : cases)
        EXPECT_EQ(SetOptionsTextValue(c.before, QStringLiteral("DeviceType"), v), c.after)
            << c.what;
}

TEST(OptionsRewrite, FileIsReplacedWholeAndNeverCreated)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("options.ini"));
    // A missing file is not created; the call just reports failure.
    EXPECT_FALSE(SetOptionsFileValue(name, QStringLiteral("DeviceType"), QStringLiteral("PPG")));
    EXPECT_FALSE(QFile::exists(name));

    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Emulation=0\r\nDeviceType=ECG_QVL\r\n");
    }
    // A non-default mode, so the check below can tell the new file copied it.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0640), 0);
    // The inode is taken now, to show later that a different file took this name.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &before), 0);
    ASSERT_TRUE(SetOptionsFileValue(name, QStringLiteral("DeviceType"), QStringLiteral("PPG")));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Emulation=0\r\nDeviceType=PPG\r\n"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &after), 0);
    // A new file took the old one's place (nothing was written into the old one)...
    EXPECT_NE(before.st_ino, after.st_ino);
    // ...with the old one's permissions.
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(OptionsRewrite, AFileOfMegabytesIsLeftAlone)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("options.ini"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("DeviceType=ECG_QVL\r\n");
        // Zero padding pushes the size one byte past the limit. A matching line sits at the start,
        // so only the size check can stop the rewrite.
        ASSERT_TRUE(f.resize(kMaxSettingsFileSize + 1));
    }
    EXPECT_FALSE(SetOptionsFileValue(name, QStringLiteral("DeviceType"), QStringLiteral("PPG")));
    // The file keeps its size, so the refusal came before anything was written.
    EXPECT_EQ(QFileInfo(name).size(), kMaxSettingsFileSize + 1);
}

TEST(OptionsRewrite, AFullDiskKeepsTheOptionsFile)
{
    test::FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    const QString name = disk.Path() + QStringLiteral("/options.ini");
    const QByteArray old("Lang=English\r\nDeviceType=ECG_QVL\r\n");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // The disk is filled only after the old file is in place, so the new copy cannot be written.
    disk.Fill();
    EXPECT_FALSE(SetOptionsFileValue(name, QStringLiteral("DeviceType"), QStringLiteral("PPG")));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The rewrite failed, yet the old bytes are all still there.
    EXPECT_EQ(f.readAll(), old);
}
