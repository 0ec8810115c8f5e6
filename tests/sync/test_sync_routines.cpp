/*
 * Tests the upload and download routines, the record-count query and the seance-name check against
 * a fake sync service. Each case opens a ScopedFakeService, loads it with queued chunks, replies
 * or a creation failure, runs a routine, and then checks the calls the fake recorded and the files
 * left on disk. Uploads and downloads move 16384-byte chunks.
 */
#include "FakeSyncClient.h"
#include "shell/lang/LangTables.h"
#include "sync/SyncRoutines.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pulvex;
using namespace pulvex::test;

namespace {
// Byte i is i*7+3 (byte 0 is 3, byte 1 is 10), so chunks differ from one another and a send at the
// wrong offset fails the content comparison. The file is always named S.1 in the given directory.
QString WriteFile(const QTemporaryDir& dir, qsizetype size)
{
    const QString path = dir.filePath("S.1");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    f.write(bytes);
    return path;
}
} // namespace

TEST(SyncUpload, SendsChunksOfTheChunkSizeAtTheirOffsets)
{
    struct Row {
        qsizetype size;
        QList<qsizetype> chunks;
    };
    // 40000 is 16384+16384+7232, so it takes three sends. 32768 is an exact multiple and takes
    // two, with no empty trailing send. An empty file takes no send at all.
    for (const Row& row : {Row{40000, {16384, 16384, 7232}}, Row{32768, {16384, 16384}}, Row{0, {}},
                           Row{1, {1}}}) {
        SCOPED_TRACE(row.size);
        ScopedFakeService fake;
        QTemporaryDir dir;
        const QString path = WriteFile(dir, row.size);
        EXPECT_TRUE(UploadFileChunks(path, "SREMOTE.1"));
        ASSERT_EQ(fake.service.calls.size(), row.chunks.size());
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        qint64 offset = 0;
        for (int i = 0; i < row.chunks.size(); ++i) {
            const SyncCall& c = fake.service.calls[i];
            EXPECT_EQ(c.what, "send");
            EXPECT_EQ(c.args[0], "SREMOTE.1");
            // The expected offset is the sum of the earlier chunk sizes, so the third chunk of
            // 40000 starts at 32768.
            EXPECT_EQ(c.offset, offset);
            EXPECT_EQ(c.data.size(), row.chunks[i]);
            EXPECT_EQ(c.data, all.mid(offset, row.chunks[i]));
            offset += row.chunks[i];
        }
    }
}

TEST(SyncDownload, StopsAtTheFirstShortEmptyOrMissingChunk)
{
    struct Row {
        const char* name;
        std::deque<std::optional<QByteArray>> chunks;
        qsizetype size;
        int calls;
    };
    const QByteArray full(16384, 'a');
    // Two full chunks and a one-byte chunk give 32769 bytes over three calls. An answer of 16385
    // bytes is cut to 16384, and the next request, at offset 16384, gets the empty answer that
    // ends the download.
    const Row rows[] = {
        {"two full and one byte", {full, full, QByteArray(1, 'b')}, 32769, 3},
        {"empty at once", {QByteArray()}, 0, 1},
        {"no array", {std::nullopt}, 0, 1},
        {"an array longer than asked gives the chunk size", {QByteArray(16385, 'c'), QByteArray()}, 16384, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedFakeService fake;
        fake.service.chunks = row.chunks;
        QTemporaryDir dir;
        const QString path = dir.filePath("S.2");
        DownloadFileChunks("SREMOTE.2", path);
        EXPECT_EQ(QFileInfo(path).size(), row.size);
        ASSERT_EQ(fake.service.calls.size(), row.calls);
        for (int i = 0; i < row.calls; ++i) {
            // Call i asks for 16384 bytes at offset i*16384, whatever the earlier answers held.
            EXPECT_EQ(fake.service.calls[i].offset, qint64(i) * 16384);
            EXPECT_EQ(fake.service.calls[i].args[1], "16384");
        }
    }
}

TEST(SyncDownload, AServiceThatNeverEndsIsStoppedAtTheLimit)
{
    ScopedFakeService fake;
    // Ten full chunks are queued against a limit of three chunks' worth. The download must refuse
    // the answer by its fourth request at most.
    for (int i = 0; i < 10; ++i)
        fake.service.chunks.push_back(QByteArray(16384, 'x'));
    QTemporaryDir dir;
    // The answer's fault, not this computer's: the receive refuses it and goes on.
    EXPECT_THROW(DownloadFileChunks("SREMOTE.2", dir.filePath("S.2"), 3 * 16384), EAnswerRefused);
    EXPECT_LE(fake.service.calls.size(), 4);
}

TEST(SyncRecordCount, LogsAndAnswersByTheReply)
{
    struct Row {
        bool success;
        const char* result;
        bool ok;
        int count;
        const char* key;
    };
    // A successful reply that is not a number gives false with a count of -1. A failed reply gives
    // false, and its count is not checked.
    const Row rows[] = {
        {true, "abc", false, -1, "Sync.Log2"},
        {true, "0", true, 0, "Sync.Log3"},
        {true, "3", true, 3, "Sync.Log4"},
        {false, "no such user", false, 0, "Sync.Log5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.result);
        ScopedFakeService fake;
        fake.service.replies.push_back({row.success, row.result});
        QStringList log;
        int count = 0;
        EXPECT_EQ(SyncGetRecordCount("doc@x.ru", "me@x.ru", count, [&](const QString& s) { log << s; }),
                  row.ok);
        if (row.success) {
            EXPECT_EQ(count, row.count);
        }
        ASSERT_EQ(log.size(), 2);
        EXPECT_TRUE(log[1].startsWith("\t" + GetLangText(QLatin1String(row.key), QString()))) << log[1].toStdString();
        EXPECT_TRUE(log[1].contains(row.result) || row.ok) << log[1].toStdString();
        ASSERT_EQ(fake.service.calls.size(), 1);
        EXPECT_EQ(fake.service.calls[0].what, "PatGetRecCnt");
        // The query sends the two addresses followed by two empty arguments.
        EXPECT_EQ(fake.service.calls[0].args, (QStringList{"doc@x.ru", "me@x.ru", "", ""}));
    }
}

TEST(SyncClientFactory, AFailureToCreateTheClientEndsTheRoutine)
{
    ScopedFakeService fake;
    // When the client cannot be created, both routines end with ESyncError instead of transferring
    // anything.
    fake.service.throwOnCreate = true;
    QTemporaryDir dir;
    EXPECT_THROW(UploadFileChunks(WriteFile(dir, 10), "SREMOTE.1"), ESyncError);
    EXPECT_THROW(DownloadFileChunks("SREMOTE.2", dir.filePath("x")), ESyncError);
}

TEST(SeanceGUID, OnlyTheSeanceFormNamesFiles)
{
    // Only 'S' followed by 32 hex digits passes. Short names, path text, a non-hex digit, another
    // first letter and a trailing slash are all refused.
    EXPECT_TRUE(IsSeanceGUID("S0123456789ABCDEF0123456789ABCDEF"));
    for (const char* bad : {"", "S0123", "../../etc/passwd", "S0123456789ABCDEF0123456789ABCDEG",
                            "N0123456789ABCDEF0123456789ABCDEF", "S0123456789ABCDEF0123456789ABCDEF/"})
        EXPECT_FALSE(IsSeanceGUID(bad)) << bad;
}
