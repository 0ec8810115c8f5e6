#include "platform/core/DataFiles.h"

#include "common/FileBytes.h"
#include "common/FullDisk.h"
#include "common/HangGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pulvex;

namespace {

using test::FileMode;
using test::ReadFileBytes;

void Write(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(test::WriteFileBytes(path, bytes)) << path.toStdString();
}

struct RootScope {
    explicit RootScope(const QString& root) : Saved(PrivateRoot()) { SetPrivateRoot(root); }
    ~RootScope() { SetPrivateRoot(Saved); }
    QString Saved;
};

} // namespace

TEST(WholeFile, AFullDiskKeepsTheOldFileAndSaysSo)
{
    test::FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    const QString path = disk.Path() + "/Info.txt";
    const QByteArray old(130, 'a');
    Write(path, old);
    disk.Fill();

    // Every size: one that fits no page, one that needs many.
    for (const qsizetype size : {1, 200, 20000}) {
        QString error;
        EXPECT_FALSE(WriteWholeFile(path, QByteArray(size, 'b'), &error)) << size;
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
        EXPECT_EQ(ReadFileBytes(path), old);
    }
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files), QStringList{"Info.txt"});

    disk.Free();
    EXPECT_TRUE(WriteWholeFile(path, QByteArray(20000, 'b')));
    EXPECT_EQ(ReadFileBytes(path), QByteArray(20000, 'b'));
}

TEST(WholeFile, NeverWritesThroughASymbolicLink)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/app";
    const QString outside = dir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(root + "/DB/DATA/real"));
    ASSERT_TRUE(QDir().mkpath(outside));
    Write(outside + "/Info.txt", "victim");
    RootScope scope(root);

    // The last entry, a folder below the program folder, and the first temporary
    // name a writer might use, each a link to the victim's place.
    ASSERT_TRUE(QFile::link(outside + "/Info.txt", root + "/DB/DATA/real/Info.txt"));
    ASSERT_TRUE(QFile::link(outside, root + "/DB/DATA/linked"));
    ASSERT_TRUE(QFile::link(outside, root + "/DB/linkedDB"));
    QString error;
    EXPECT_FALSE(WriteWholeFile(root + "/DB/DATA/real/Info.txt", "new", &error));
    EXPECT_TRUE(error.contains("символической ссылкой")) << error.toStdString();
    EXPECT_FALSE(WriteWholeFile(root + "/DB/DATA/linked/Info.txt", "new", &error));
    EXPECT_TRUE(error.contains(root + "/DB/DATA/linked")) << error.toStdString();
    EXPECT_FALSE(WriteWholeFile(root + "/DB/linkedDB/Info.txt", "new", &error));
    EXPECT_FALSE(WriteWholeFile(root + "/DB/DATA/linked/fresh.txt", "new", &error));
    EXPECT_NE(MakePrivateFolder(root + "/DB/DATA/linked/Student0001/"), 0);
    EXPECT_FALSE(QFileInfo::exists(outside + "/fresh.txt"));
    EXPECT_FALSE(QFileInfo::exists(outside + "/Student0001"));

    ASSERT_TRUE(QFile::link(outside + "/Info.txt", root + "/DB/DATA/real/badrr.dat.saving"));
    EXPECT_TRUE(WriteWholeFile(root + "/DB/DATA/real/badrr.dat", "1\r\n", &error)) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(root + "/DB/DATA/real/badrr.dat"), "1\r\n");
    EXPECT_EQ(ReadFileBytes(outside + "/Info.txt"), "victim");

    // Outside the program folder the folders are the user's choice; the file
    // itself is still never a link.
    RootScope none{QString()};
    EXPECT_TRUE(WriteWholeFile(root + "/DB/DATA/linked/other.txt", "ok", &error)) << error.toStdString();
    EXPECT_FALSE(WriteWholeFile(root + "/DB/DATA/real/Info.txt", "new", &error));
    EXPECT_EQ(ReadFileBytes(outside + "/Info.txt"), "victim");
}

TEST(WholeFile, RecordsAreTheOwnersAloneWhateverTheUmask)
{
    QTemporaryDir dir;
    RootScope scope(dir.path());
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        const mode_t saved = ::umask(mask);
        const QString folder = dir.path() + QString("/f%1").arg(mask);
        const int made = MakePrivateFolder(folder + "/");
        const bool written = WriteWholeFile(folder + "/Info.txt", "x");
        Write(folder + "/old.txt", "old");
        ::chmod(QFile::encodeName(folder + "/old.txt").constData(), 0644);
        const bool rewritten = WriteWholeFile(folder + "/old.txt", "new");
        ::umask(saved);
        EXPECT_EQ(made, 0) << mask;
        EXPECT_TRUE(written && rewritten) << mask;
        EXPECT_EQ(FileMode(folder), 0700u) << mask;
        EXPECT_EQ(FileMode(folder + "/Info.txt"), 0600u) << mask;
        EXPECT_EQ(FileMode(folder + "/old.txt"), 0600u) << mask;
        EXPECT_EQ(MakePrivateFolder(folder), EEXIST);
    }
    const QString laidOut = dir.path() + "/DB";
    ASSERT_TRUE(QDir().mkpath(laidOut));
    ::chmod(QFile::encodeName(laidOut).constData(), 0755);
    EXPECT_TRUE(MakeFolderPrivate(laidOut));
    EXPECT_EQ(FileMode(laidOut), 0700u);
}

TEST(DataFileReading, AFifoOrAFolderIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.path() + "/badrr.dat";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    test::HangGuard guard;
    QByteArray bytes("stale");
    QString error;
    EXPECT_FALSE(ReadRegularFile(fifo, bytes, &error));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(error.contains("не является обычным файлом")) << error.toStdString();
    EXPECT_FALSE(ReadRegularFile(dir.path(), bytes, &error));
    EXPECT_FALSE(ReadRegularFile(dir.path() + "/missing", bytes, &error));
    EXPECT_EQ(OpenFileForWriting(fifo, &error), -1);
    EXPECT_FALSE(WriteWholeFile(fifo, "x", &error));

    Write(dir.path() + "/Info.txt", "BFD1.0");
    EXPECT_TRUE(ReadRegularFile(dir.path() + "/Info.txt", bytes));
    EXPECT_EQ(bytes, "BFD1.0");
}

TEST(WholeFile, ContentMadeWhileWrittenLandsWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("export.txt");
    Write(path, "old");
    const TFileProducer pieces = [](const TFileSink& write, QString*) {
        for (int i = 0; i < 3; ++i)
            if (!write("abc", 3))
                return false;
        return true;
    };
    ASSERT_TRUE(WriteWholeFileFrom(path, pieces));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("abcabcabc"));

    // The producer gives up half-way: its reason comes back, the file stays.
    QString error;
    EXPECT_FALSE(WriteWholeFileFrom(
        path,
        [](const TFileSink& write, QString* why) {
            write("xyz", 3);
            *why = QStringLiteral("stopped");
            return false;
        },
        &error));
    EXPECT_EQ(error, QStringLiteral("stopped"));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("abcabcabc"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"export.txt"});
}

TEST(WholeFile, ContentMadeWhileWrittenOnAFullDiskSaysSo)
{
    test::FullDisk disk;
    PULVEX_MOUNT_FULL_DISK(disk);
    const QString path = disk.Path() + "/ECG.txt";
    Write(path, "old");
    disk.Fill();
    int calls = 0;
    QString error;
    EXPECT_FALSE(WriteWholeFileFrom(
        path,
        [&calls](const TFileSink& write, QString*) {
            const QByteArray chunk(1 << 16, 'v');
            // A producer that stops at the first failed write.
            for (int i = 0; i < 1000; ++i, ++calls)
                if (!write(chunk.constData(), chunk.size()))
                    return false;
            return true;
        },
        &error));
    EXPECT_LT(calls, 1000);
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
}
