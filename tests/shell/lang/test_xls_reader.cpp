// The .xls reader: every cell of a workbook made by xlwt, and damaged workbooks that must
// fail or read within bounded time and memory, each in a child process with limits.
#include "XlsBuilder.h"
#include "shell/lang/WorkbookReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pulvex;
using namespace pulvex::xlstest;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

} // namespace

// Where the address space cannot be limited, allocations that follow a claimed size still
// fail; the environment's ASAN_OPTIONS are added to this.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=256";
}

namespace {

// Runs `body` in a child with `seconds` of time and, outside the sanitizer builds (their
// shadow memory needs the address space), `megabytes` more address space than now.
// Returns what went wrong, empty when the child exited with 0.
QString RunBounded(const std::function<int()>& body, int seconds, int megabytes)
{
    const pid_t pid = fork();
    if (pid < 0)
        return QStringLiteral("fork failed");
    if (pid == 0) {
        if (!kSanitized) {
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(f);
            }
            const rlim_t limit =
                rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(megabytes) * 1024 * 1024;
            const rlimit rl{limit, limit};
            setrlimit(RLIMIT_AS, &rl);
        }
        alarm(unsigned(seconds));
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? QString()
                                        : QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM
                   ? QStringLiteral("took too long")
                   : QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("stopped");
}

QString WriteTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

const QStringList kStrings = {"ID", "English", "k.one", "one"};

QByteArray Cells()
{
    return LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(1, 0, 2) + LabelSst(1, 1, 3) +
           Rk(2, 0, 42 << 2 | 2);
}

// Long enough for regular sectors rather than the mini stream.
QByteArray BigStream()
{
    QStringList strings = kStrings;
    strings << QString(6000, u'x');
    return WorkbookStream(strings, Cells());
}

TEST(XlsReader, ReadsEveryCellOfAWorkbookMadeByXlwt)
{
    QFile json(QStringLiteral(LANG_FIXTURE_DIR "/reader_book.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly)) << "made by make_reader_book.py at build time";
    const QJsonArray cells = QJsonDocument::fromJson(json.readAll()).array();
    ASSERT_GT(cells.size(), 30);
    const auto book = CreateXlsWorkbookReader();
    ASSERT_TRUE(book->Open(QStringLiteral(LANG_FIXTURE_DIR "/reader_book.xls")));
    for (const QJsonValue& v : cells) {
        const QJsonArray c = v.toArray();
        const int row = c[0].toInt(), col = c[1].toInt();
        EXPECT_EQ(book->CellText(row, col), c[2].toString()) << row << "," << col;
    }
    // Neither the second sheet nor a neighbour of a filled cell reads as something.
    for (const auto& [row, col] : {std::pair{51, 1},
                                   {3000, 254},
                                   {3001, 255},
                                   {0, 1},
                                   {1, 0},
                                   {-1, -1},
                                   {70000, 1},
                                   {1, 70000}})
        EXPECT_EQ(book->CellText(row, col), QString()) << row << "," << col;
    book->Close();
    EXPECT_EQ(book->CellText(1, 1), QString());
}

struct DamageCase {
    const char* what;
    std::function<QByteArray()> file;
    bool opens;
    // A cell that an opened workbook must still read.
    int row = 3;
    int col = 1;
    const char* text = "42";
};

TEST(XlsReader, DamagedWorkbooksFailOrReadWithinBoundedTimeAndMemory)
{
    const auto patched = [](QByteArray b, qsizetype at, quint32 v) {
        Put32(b, at, v);
        return b;
    };
    const auto fatEntry = [](const QByteArray& stream, quint32 sector, quint32 v) {
        CompoundLayout l;
        QByteArray f = CompoundFile(stream, &l);
        Put32(f, l.fat + 4 * qsizetype(sector), v);
        return f;
    };
    const auto dirField = [](const QByteArray& stream, qsizetype at, quint32 v) {
        CompoundLayout l;
        QByteArray f = CompoundFile(stream, &l);
        Put32(f, l.directory + 128 + at, v);
        return f;
    };
    const QByteArray hugeText = U16(0xFFFF) + char(1) + "abc";
    const QByteArray hugeRuns = U16(2) + char(0x0C) + U16(0xFFFF) + U32(0xFFFFFFFF) + "ab";
    const DamageCase cases[] = {
        {"sound, in the mini stream",
         [] { return CompoundFile(WorkbookStream(kStrings, Cells())); }, true},
        {"sound, in regular sectors", [] { return CompoundFile(BigStream()); }, true},
        {"sound, in 4096-byte sectors", [] { return CompoundFile(BigStream(), nullptr, 12); },
         true},
        {"sound, in the mini stream of 4096-byte sectors",
         [] { return CompoundFile(WorkbookStream(kStrings, Cells()), nullptr, 12); }, true},
        {"shared strings claim 4 billion entries",
         [] { return CompoundFile(WorkbookStream(kStrings, Cells(), Sst(kStrings, 0xFFFFFFFF))); },
         true},
        {"a shared string claims 65535 characters",
         [&] {
             return CompoundFile(WorkbookStream({}, {}, Record(0xFC, U32(1) + U32(1) + hugeText)));
         },
         false},
        {"a shared string claims 4 GB of formatting",
         [&] {
             return CompoundFile(WorkbookStream({}, {}, Record(0xFC, U32(1) + U32(1) + hugeRuns)));
         },
         false},
        {"a label points past the shared strings",
         [] { return CompoundFile(WorkbookStream(kStrings, LabelSst(0, 0, 4))); }, false},
        {"the last record runs past the stream's end",
         [] {
             QByteArray s = BigStream();
             s[s.size() - 2] = '\xFF';
             s[s.size() - 1] = '\xFF';
             return CompoundFile(s);
         },
         false},
        {"the stream ends inside a cell record",
         [] { return CompoundFile(WorkbookStream(kStrings, Cells()).chopped(7)); }, false},
        {"the file is cut in half",
         [] {
             const QByteArray f = CompoundFile(BigStream());
             return f.left(f.size() / 2);
         },
         false},
        {"the stream's sector chain loops", [&] { return fatEntry(BigStream(), 5, 2); }, false},
        {"the stream's chain leaves the file", [&] { return fatEntry(BigStream(), 1, 0x00FFFFFF); },
         false},
        {"the directory's chain loops",
         [] {
             CompoundLayout l;
             QByteArray f = CompoundFile(BigStream(), &l);
             Put32(f, l.fat + 4 * qsizetype(l.directorySector), l.directorySector);
             return f;
         },
         false},
        {"the stream claims 4 GB", [&] { return dirField(BigStream(), 0x78, 0xFFFFFFF0); }, false},
        {"a mini stream claims 4 GB",
         [&] { return dirField(WorkbookStream(kStrings, Cells()), 0x78, 4000); }, false},
        {"the header claims 4 billion FAT sectors",
         [&] { return patched(CompoundFile(BigStream()), 0x2C, 0xFFFFFFFF); }, false},
        {"the header's FAT list points outside the file",
         [&] { return patched(CompoundFile(BigStream()), 0x4C, 0x7FFFFFFF); }, false},
        {"the sheet's offset lies past the stream",
         [] {
             QByteArray s = BigStream();
             Put32(s, 24, 0x7FFFFFFF);
             return CompoundFile(s);
         },
         false},
        {"an embedded substream never ends",
         [] { return CompoundFile(WorkbookStream(kStrings, Bof(0x20) + Bof(0x20) + Cells())); },
         false},
        {"MULRK runs past the last column",
         [] {
             QByteArray d = U16(0) + U16(0xFFFE);
             for (int i = 0; i < 1300; ++i)
                 d += U16(15) + U32(i << 2 | 2);
             return CompoundFile(WorkbookStream(kStrings, Record(0xBD, d + U16(0xFFFF))));
         },
         true, 1, 0x10000, "1"},
        {"a BIFF5 workbook",
         [] {
             QByteArray s = BigStream();
             s[4] = 0x00;
             s[5] = 0x05;
             return CompoundFile(s);
         },
         false},
        {"an encrypted workbook",
         [] {
             return CompoundFile(
                 WorkbookStream(kStrings, Cells(), {}, Record(0x2F, QByteArray(54, 'k'))));
         },
         false},
        {"an empty file", [] { return QByteArray(); }, false},
        {"the header alone", [] { return CompoundFile(BigStream()).left(512); }, false},
        {"text, not a workbook", [] { return QByteArray(5000, 'a'); }, false},
    };
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    int n = 0;
    for (const DamageCase& c : cases) {
        const QString path = WriteTemp(tmp, QStringLiteral("case%1.xls").arg(++n), c.file());
        ASSERT_FALSE(path.isEmpty());
        const QString problem = RunBounded(
            [&] {
                const auto book = CreateXlsWorkbookReader();
                if (book->Open(path) != c.opens)
                    return 1;
                return c.opens && book->CellText(c.row, c.col) != QLatin1String(c.text) ? 2 : 0;
            },
            5, 256);
        EXPECT_TRUE(problem.isEmpty()) << c.what << ": " << problem.toStdString();
    }
}

} // namespace
