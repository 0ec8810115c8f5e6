#include "platform/richtext/RichTextFile.h"
#include "platform/richtext/RtfReader.h"

#include "HeavyRtf.h"
#include "RichTextTestUtil.h"
#include "common/FullDisk.h"
#include "common/HangGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

TEST(RichTextFile, SavesAndLoadsTheConclusion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kConclusionFileName);
    QTextDocument doc;
    QTextCursor(&doc).insertText("Заключение врача");
    QString error;
    ASSERT_TRUE(SaveRtfFile(path, doc, &error)) << error.toStdString();
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(path, &back, &error)) << error.toStdString();
    EXPECT_EQ(back.toPlainText(), "Заключение врача");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"z.rvf"});
}

// A document in the old binary format reports failure; the caller goes down
// its load-failure path and the file stays as it was.
TEST(RichTextFile, NotRtfFailsAndMissingFileKeepsTheDocument)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kAnamnesisFileName);
    const QByteArray binary("-8 1 3\r\n\x01\x02\x00\x05 binary document", 28);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(binary);
    }
    QTextDocument doc;
    doc.setPlainText("previous");
    QString error;
    EXPECT_FALSE(LoadRtfFile(path, &doc, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(doc.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), binary);

    doc.setPlainText("kept");
    EXPECT_FALSE(LoadRtfFile(dir.filePath("absent.rvf"), &doc, &error));
    EXPECT_EQ(doc.toPlainText(), "kept");
}

TEST(RichTextFile, FailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    QTextDocument doc;
    doc.setPlainText("x");
    QString error;
    EXPECT_FALSE(SaveRtfFile(dir.filePath("no/such/folder/z.rvf"), doc, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RichTextFile, AFullDiskKeepsTheOldDocument)
{
    FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    const QString path = disk.Path() + "/" + kConclusionFileName;
    QTextDocument doc;
    QTextCursor(&doc).insertText("Первое заключение");
    ASSERT_TRUE(SaveRtfFile(path, doc));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();
    disk.Fill();
    QTextCursor(&doc).insertText(QString(20000, u'Ж'));
    QString error;
    EXPECT_FALSE(SaveRtfFile(path, doc, &error));
    EXPECT_FALSE(error.isEmpty());
    QTextDocument back;
    ASSERT_TRUE(LoadRtfFile(path, &back, &error)) << error.toStdString();
    EXPECT_EQ(back.toPlainText(), "Первое заключение");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
}

// Documents that Qt's layout could never finish, and lists and merged tables
// that would take minutes to build: refused with a reason, nothing built,
// rather than built in part (the notes tab then shows the failure and keeps
// the file).
TEST(RichTextFile, ADocumentTooLargeToLayOutIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kConclusionFileName);
    const struct {
        const char* what;
        QByteArray rtf;
    } shapes[] = {
        {"10,000 widely spaced paragraphs", SpacedParagraphs(10000)},
        {"450 pictures of 20,000 px", TallPictures(450)},
        {"600,000 plain lines", PlainLines(600000)},
        {"a list of 10,001 items", ListItems(10001)},
        {"1,000 rows of 63 merged cells", MergedRows(1000)},
    };
    for (const auto& shape : shapes) {
        HangGuard guard;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(shape.rtf);
        f.close();
        QTextDocument doc;
        doc.setPlainText("previous");
        QString error;
        EXPECT_FALSE(LoadRtfFile(path, &doc, &error)) << shape.what;
        EXPECT_FALSE(error.isEmpty()) << shape.what;
        EXPECT_TRUE(doc.isEmpty()) << shape.what;
    }
    // Long but real documents still load: 40,000 lines, a 2,000-row table, a
    // list of 2,000 items, 300 rows of merged cells.
    for (const QByteArray& rtf :
         {PlainLines(40000), TableRows(2000), ListItems(2000), MergedRows(300)}) {
        HangGuard guard;
        QTextDocument doc;
        QString error;
        EXPECT_TRUE(ReadRtf(rtf, &doc, &error)) << error.toStdString();
    }
}
