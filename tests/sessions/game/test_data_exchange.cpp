#include "sessions/game/MailboxNamespace.h"

#include "sessions/game/DataExchange.h"
#include "sessions/game/GameMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pulvex;

namespace {

// The raw object as another process would see it.
struct RawObject {
    explicit RawObject(const std::string& name)
    {
        fd = ::shm_open(ipc::SharedObjectName(name).c_str(), O_RDWR, 0600);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
            size = std::size_t(st.st_size);
            p = static_cast<unsigned char*>(
                ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        }
    }
    ~RawObject()
    {
        if (p)
            ::munmap(p, size);
        if (fd >= 0)
            ::close(fd);
    }
    std::uint32_t Word(std::size_t at) const
    {
        std::uint32_t v;
        std::memcpy(&v, p + at, 4);
        return v;
    }
    void SetWord(std::size_t at, std::uint32_t v) { std::memcpy(p + at, &v, 4); }
    int fd = -1;
    std::size_t size = 0;
    unsigned char* p = nullptr;
};

// A mailbox object made by "another creator" with its own size and header.
void MakeObject(const std::string& name, std::size_t objectSize, std::uint32_t memSize)
{
    const int fd = ::shm_open(ipc::SharedObjectName(name).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(objectSize)), 0);
    ASSERT_EQ(::pwrite(fd, &memSize, 4, 0), 4);
    ::close(fd);
}

QByteArray Record(const QByteArray& text)
{
    const std::uint32_t n = std::uint32_t(text.size() + 1);
    return QByteArray(reinterpret_cast<const char*>(&n), 4) + text + '\0';
}

class DataExchangeTest : public ::testing::Test {
protected:
    MailboxNamespace ns{"mailbox"};
};

} // namespace

TEST_F(DataExchangeTest, CreatorWritesTheHeaderAndSendLaysOutOneRecord)
{
    TDataExchange box;
    ASSERT_TRUE(box.Open("BFB.Test"));
    RawObject raw("memBFB.Test");
    ASSERT_NE(raw.p, nullptr);
    EXPECT_EQ(raw.size, 2097152u);
    EXPECT_EQ(raw.Word(0), 2097152u);
    EXPECT_EQ(raw.Word(4), 0u);
    EXPECT_EQ(box.BufSize(), 2097152u - 9);

    ASSERT_TRUE(box.Send("BFB.RR1 = 857\n"));
    const unsigned char expected[] = {0x0F, 0,   0,   0,   'B', 'F', 'B', '.',  'R', 'R',
                                      '1',  ' ', '=', ' ', '8', '5', '7', '\n', 0};
    EXPECT_EQ(raw.Word(4), 19u);
    EXPECT_EQ(std::memcmp(raw.p + 8, expected, sizeof expected), 0);

    // Names outlive processes here: the creator removes them when it closes.
    box.Close();
    EXPECT_EQ(RawObject("memBFB.Test").fd, -1);
    EXPECT_EQ(RawObject("mutBFB.Test").fd, -1);
}

TEST_F(DataExchangeTest, EmptyClosedAndUnopenedCases)
{
    TDataExchange box;
    QByteArray ms = "keep";
    // Closed: Send pretends, Recv and Clear fail.
    EXPECT_TRUE(box.Send("x"));
    EXPECT_FALSE(box.Recv(ms));
    EXPECT_FALSE(box.Clear());
    ASSERT_TRUE(box.Open("BFB.Test"));
    EXPECT_TRUE(box.Send(""));
    EXPECT_FALSE(box.Recv(ms));
    EXPECT_EQ(ms, "keep");
    EXPECT_FALSE(box.Clear());
    ASSERT_TRUE(box.Send("a"));
    EXPECT_TRUE(box.Clear());
    EXPECT_FALSE(box.Recv(ms));
    box.Close();
    box.Close();
    EXPECT_FALSE(box.IsOpen());
    EXPECT_FALSE(box.Recv(ms));
}

TEST_F(DataExchangeTest, TwoSendsThenRecvHandOverBothRecords)
{
    TDataExchange writer, reader;
    ASSERT_TRUE(writer.Open("BFB.Test"));
    ASSERT_TRUE(reader.Open("BFB.Test"));
    ASSERT_TRUE(writer.Send("BFB.RR1 = 800\n"));
    ASSERT_TRUE(writer.Send("BFB.RR1 = 810\n"));
    QByteArray ms = "x";
    ASSERT_TRUE(reader.Recv(ms));
    EXPECT_EQ(ms, "x" + Record("BFB.RR1 = 800\n") + Record("BFB.RR1 = 810\n"));
    RawObject raw("memBFB.Test");
    EXPECT_EQ(raw.Word(4), 0u);
}

TEST_F(DataExchangeTest, ARecordThatFillsTheAreaExactlyIsStoredOneByteMoreIsDropped)
{
    MakeObject("memBFB.Test", 4096, 64); // BufSize 55
    TDataExchange box;
    ASSERT_TRUE(box.Open("BFB.Test"));
    EXPECT_EQ(box.BufSize(), 55u);
    RawObject raw("memBFB.Test");
    // 4 + n = 55: n = 51, a text of 50 bytes.
    EXPECT_TRUE(box.Send(QByteArray(51, 'a')));
    EXPECT_EQ(raw.Word(4), 0u);
    EXPECT_TRUE(box.Send(QByteArray(50, 'a')));
    EXPECT_EQ(raw.Word(4), 55u);
    EXPECT_TRUE(box.Send("b"));
    EXPECT_EQ(raw.Word(4), 55u);
}

TEST_F(DataExchangeTest, AnOpenerHonoursTheCreatorsSize)
{
    MakeObject("memBFB.Test", 8192, 1000);
    TDataExchange box;
    ASSERT_TRUE(box.Open("BFB.Test"));
    EXPECT_EQ(box.MemSize(), 1000u);
    EXPECT_EQ(box.BufSize(), 991u);
}

TEST_F(DataExchangeTest, HostileHeaderWordsNeverReachPastTheMapping)
{
    struct {
        const char* what;
        std::size_t objectSize;
        std::uint32_t memSize;
        bool opens;
    } cases[] = {
        {"MemSize above the object", 4096, 8192, false},
        {"MemSize 9", 4096, 9, false},
        {"MemSize 0", 4096, 0, false},
        {"MemSize equal to the object", 4096, 4096, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::shm_unlink(ipc::SharedObjectName("memBFB.Test").c_str());
        MakeObject("memBFB.Test", c.objectSize, c.memSize);
        TDataExchange box;
        EXPECT_EQ(box.Open("BFB.Test"), c.opens);
    }

    // A Size the peer wrote far beyond the area: 32-bit Size + 4 + n would wrap to a
    // small number and pass; nothing may be written, Recv takes nothing.
    TDataExchange box;
    ASSERT_TRUE(box.Open("BFB.Test"));
    RawObject raw("memBFB.Test");
    for (std::uint32_t size : {0xFFFFFFF8u, 0xFFFFFFFFu, 4096u - 9 + 1}) {
        SCOPED_TRACE(size);
        raw.SetWord(4, size);
        EXPECT_TRUE(box.Send("BFB.RR1 = 857\n"));
        EXPECT_EQ(raw.Word(4), size);
        QByteArray ms;
        EXPECT_FALSE(box.Recv(ms));
        EXPECT_TRUE(ms.isEmpty());
    }

    // The peer shrinks the object after both opened: each operation sees it and fails.
    raw.SetWord(4, 0);
    ASSERT_EQ(::ftruncate(raw.fd, 1024), 0);
    EXPECT_FALSE(box.Send("BFB.RR1 = 857\n"));
    QByteArray ms;
    EXPECT_FALSE(box.Recv(ms));
    EXPECT_FALSE(box.Clear());
}

// A peer that ignores the lock shrinks the object to nothing and back, over and over,
// while a mailbox works on it: every operation may fail, none may kill the process.
TEST_F(DataExchangeTest, APeerShrinkingTheObjectUnderTheLockNeverCrashesIt)
{
    TDataExchange creator;
    ASSERT_TRUE(creator.Open("BFB.Test"));
    RawObject raw("memBFB.Test");
    ASSERT_GE(raw.fd, 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TDataExchange box;
        const char opened = box.Open("BFB.Test") ? '1' : '0';
        (void)!::write(ready[1], &opened, 1);
        QByteArray ms;
        for (int i = 0; i < 20000; ++i) {
            if (i % 1000 == 999 || !box.IsOpen())
                box.Open("BFB.Test");
            box.Send("BFB.RR1 = 857\n");
            box.Recv(ms);
            box.Clear();
            ms.clear();
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(opened, '1');
    int status = 0;
    for (int i = 0; ::waitpid(child, &status, WNOHANG) == 0; ++i)
        (void)!::ftruncate(raw.fd, i % 2 ? off_t(TDataExchange::CreateSize) : 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST_F(DataExchangeTest, ALockWhoseHolderDiedIsFreeAHungHolderFailsWithinTheBound)
{
    TDataExchange box;
    ASSERT_TRUE(box.Open("BFB.Test"));
    for (bool dies : {true, false}) {
        SCOPED_TRACE(dies ? "dies holding" : "holds past the bound");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Descriptors of its own: an inherited one would share our lock.
            ipc::TSharedLock lock;
            const bool held = lock.OpenOrCreate("mutBFB.Test") &&
                              lock.Wait(1000) == ipc::TSharedLock::TWaitResult::Acquired;
            const char c = held ? '1' : '0';
            (void)!::write(ready[1], &c, 1);
            if (!dies)
                ::sleep(3);
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(c, '1');
        if (dies) {
            ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        }
        const auto t0 = std::chrono::steady_clock::now();
        const bool sent = box.Send("BFB.RR1 = 857\n");
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - t0)
                            .count();
        if (dies) {
            EXPECT_TRUE(sent);
            QByteArray got;
            EXPECT_TRUE(box.Recv(got));
            EXPECT_EQ(got, Record("BFB.RR1 = 857\n"));
        } else {
            EXPECT_FALSE(sent);
            EXPECT_GE(ms, TDataExchange::WaitMs - 50);
            // A send that waited for the holder would have gone through once it ended.
            EXPECT_LT(ms, TDataExchange::WaitMs + 20000); // a hang guard, not a measure
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
}

TEST_F(DataExchangeTest, ObjectsOfAnotherNamespaceAreOthers)
{
    TDataExchange a;
    ASSERT_TRUE(a.Open("BFB.Test"));
    ASSERT_TRUE(a.Send("one\n"));
    {
        MailboxNamespace other("other");
        TDataExchange b;
        ASSERT_TRUE(b.Open("BFB.Test"));
        QByteArray ms;
        EXPECT_FALSE(b.Recv(ms));
    }
    ::setenv("BFB_NAMESPACE", ns.space.c_str(), 1);
    ::setenv("BFB_NAMESPACE", "a/b", 1);
    TDataExchange c;
    EXPECT_FALSE(c.Open("BFB.Test"));
    ::setenv("BFB_NAMESPACE", ns.space.c_str(), 1);
}

// Two test programs, or two runs of the suite, never share a mailbox: each program has
// a namespace of its own, and a test's own namespace gives way to it again.
TEST(GameMailboxNames, EachTestProgramHasANamespaceOfItsOwn)
{
    const std::string own = "/memBFB.DataToGame.pulvextest-" + std::to_string(::getpid());
    EXPECT_EQ(ipc::SharedObjectName("memBFB.DataToGame"), own);
    {
        MailboxNamespace test("names");
        EXPECT_NE(ipc::SharedObjectName("memBFB.DataToGame"), own);
    }
    EXPECT_EQ(ipc::SharedObjectName("memBFB.DataToGame"), own);
}

// ---- the record walk ----

TEST(GameMessages, TheWalkSkipsEmptyRecordsAndStopsAtAnOverlongLength)
{
    const QByteArray two = Record("a = 1\n") + Record("b = 2\n");
    const QByteArray empty(4, '\0');
    struct {
        const char* what;
        QByteArray bytes;
        QList<QByteArray> texts;
        bool whole;
    } cases[] = {
        {"two records", two, {"a = 1\n", "b = 2\n"}, true},
        {"a zero length is passed over", Record("a") + empty + Record("b"), {"a", "b"}, true},
        {"zero lengths first and last", empty + Record("a") + empty, {"a"}, true},
        {"a length past the bytes ends it",
         Record("a") + QByteArray("\xff\xff\xff\x7f", 4) + "xyz",
         {"a"},
         false},
        {"one byte past the bytes ends it",
         Record("a") + QByteArray("\x04\0\0\0abc", 7),
         {"a"},
         false},
        {"a length word cut short", Record("a") + QByteArray(2, '\x05'), {"a"}, false},
        {"a text without its NUL ends at its record",
         QByteArray("\x03\0\0\0abc", 7) + Record("d"),
         {"abc", "d"},
         true},
        {"a text ends at its first NUL", QByteArray("\x05\0\0\0ab\0cd", 9), {"ab"}, true},
        {"nothing", QByteArray(), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QByteArray> texts;
        bool whole = !c.whole;
        for (QByteArrayView v : SplitMailboxRecords(c.bytes, &whole))
            texts.append(v.toByteArray());
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(whole, c.whole);
    }
}

TEST(GameMessages, LinesAndTheSetupAnswer)
{
    const QList<TGameLine> lines =
        ParseGameMessage("BFB.CURRENT.TRIAL=1\r\nCONTROL.STATE = LOAD;\rX = a = b\n\nNoValue");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].Name, "BFB.CURRENT.TRIAL");
    EXPECT_EQ(lines[0].Value, "1");
    EXPECT_EQ(lines[1].Value, "LOAD;");
    EXPECT_EQ(lines[2].Name, "X");
    EXPECT_EQ(lines[2].Value, "a=b");
    EXPECT_EQ(lines[3].Name, "NoValue");

    // A name with line breaks and a NUL could otherwise smuggle in a line of its own.
    EXPECT_EQ(GameSetupMessage(QStringLiteral("Иван\nSYS.EXIT = 1\r\0x")),
              QByteArray("BFB.TYPE = RR1\nCONTROL.PLAYER = ") + "\xC8\xE2\xE0\xED" +
                  " SYS.EXIT = 1  x\n");
}
