// Fuzzing the .xls reader with what a workbook of the language folder goes through: the
// compound file, the first sheet, then the table loader over its cells. With clang and
// PULVEX_LIBFUZZER this is a libFuzzer target; otherwise a driver of our own replays the
// corpus and then bounded random mutations of it (cuts, flipped bytes, huge counts and
// lengths), each input under a time limit, so CI can run it under AddressSanitizer.
#include "shell/lang/CompoundFile.h"
#include "shell/lang/LangWorkbook.h"
#include "shell/lang/XlsSheet.h"

#include <cstdint>

namespace {

using namespace pulvex;

class SheetBook final : public IWorkbookReader {
public:
    bool Open(const QString&) override { return false; }
    QString CellText(int row, int col) const override { return sheet.CellText(row, col); }
    void Close() override { sheet.Clear(); }
    XlsSheet sheet;
};

long g_sheetsRead = 0; // how deep the mutations get

void ReadAndLoad(QByteArrayView stream)
{
    SheetBook book;
    if (!book.sheet.Read(stream))
        return;
    ++g_sheetsRead;
    QList<TData> table;
    LoadLangWorkbook(book, QStringLiteral("English"), table);
}

} // namespace

// Also as a bare workbook stream, so mutations reach the records without the container.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    if (const auto stream = ReadCompoundStream(bytes, u"Workbook"))
        ReadAndLoad(*stream);
    ReadAndLoad(bytes);
    return 0;
}

#ifndef PULVEX_LIBFUZZER

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

// Under AddressSanitizer, where the address space cannot be limited, an allocation that
// follows a claimed size still fails; the run's environment may add its own options.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=256:hard_rss_limit_mb=2048";
}

namespace {

volatile sig_atomic_t g_input = -1; // the mutation being run, -1 while replaying the corpus
unsigned long long g_seed = 0;

void SayWhichInput()
{
    char line[160];
    const int n = std::snprintf(line, sizeof line,
                                "fuzz_xls_workbook: failed on mutation %d; write it with "
                                "--seed %llu --save %d FILE\n",
                                int(g_input), g_seed, int(g_input));
    if (n > 0)
        (void)!write(2, line, size_t(n));
}

void OnFatalSignal(int sig)
{
    if (sig == SIGALRM)
        (void)!write(2, "fuzz_xls_workbook: an input took too long\n", 42);
    SayWhichInput();
    _exit(1);
}

constexpr std::array<quint32, 12> kInteresting = {0,          1,          0x7F,       0xFF,
                                                  0x100,      0x7FFF,     0xFFFF,     0x10000,
                                                  0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};

// The record types the reader looks at; their length fields are worth making huge.
constexpr std::array<quint16, 11> kRecordTypes = {0x0809, 0x000A, 0x0085, 0x00FC, 0x003C, 0x00FD,
                                                  0x0204, 0x0203, 0x027E, 0x00BD, 0x0205};

void Put(QByteArray& b, qsizetype at, quint32 v, int width)
{
    if (at < 0 || at + width > b.size())
        return;
    if (width == 2)
        qToLittleEndian(quint16(v), b.data() + at);
    else
        qToLittleEndian(v, b.data() + at);
}

QByteArray Mutate(const QByteArray& seed, std::mt19937_64& rng)
{
    QByteArray b = seed;
    const auto pick = [&](qsizetype n) { return n <= 0 ? 0 : qsizetype(rng() % quint64(n)); };
    const auto value = [&] {
        return rng() % 4 == 0 ? quint32(rng()) : kInteresting[size_t(pick(kInteresting.size()))];
    };
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps && !b.isEmpty(); ++s) {
        switch (rng() % 8) {
        case 0: // cut
            b.truncate(pick(b.size()));
            break;
        case 1: // flip bits
            for (int i = 0, n = 1 + int(rng() % 8); i < n; ++i)
                b[pick(b.size())] ^= char(1 << (rng() % 8));
            break;
        case 2: // a huge or odd value anywhere
            Put(b, pick(b.size()), value(), rng() % 2 ? 2 : 4);
            break;
        case 3: { // a record's length
            std::vector<qsizetype> at;
            for (qsizetype i = 512; i + 4 <= b.size(); i += 2)
                if (std::find(kRecordTypes.begin(), kRecordTypes.end(),
                              qFromLittleEndian<quint16>(b.constData() + i)) != kRecordTypes.end())
                    at.push_back(i);
            if (!at.empty())
                Put(b, at[size_t(pick(qsizetype(at.size())))] + 2, value(), 2);
            break;
        }
        case 4: { // a field of the compound file's header
            static constexpr int kFields[] = {0x1E, 0x2C, 0x30, 0x38, 0x3C,
                                              0x40, 0x44, 0x48, 0x4C, 0x50};
            Put(b, kFields[pick(std::size(kFields))], value(), 4);
            break;
        }
        case 5: { // a directory entry's start or size
            const qsizetype e = b.indexOf(QByteArrayView("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
            const qsizetype r = b.indexOf(QByteArrayView("R\0o\0o\0t\0", 8));
            const qsizetype entry = rng() % 2 || r < 0 ? e : r;
            if (entry >= 0)
                Put(b, entry + (rng() % 2 ? 0x74 : 0x78), value(), 4);
            break;
        }
        case 6: // a short sector number: chains that loop or cross
            Put(b, pick(b.size() / 4) * 4, quint32(rng() % 64), 4);
            break;
        case 7: { // a slice copied elsewhere, growing the file a little
            const qsizetype from = pick(b.size());
            const QByteArray slice =
                b.mid(from, 1 + pick(std::min<qsizetype>(b.size() - from, 4096)));
            if (b.size() + slice.size() <= 2 * seed.size() + 4096)
                b.insert(pick(b.size() + 1), slice);
            break;
        }
        }
    }
    return b;
}

long ArgValue(int argc, char** argv, const char* name, long def)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::strtol(argv[i + 1], nullptr, 10);
    return def;
}

void Run(const QByteArray& input)
{
    alarm(5);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                           size_t(input.size()));
    alarm(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_xls_workbook CORPUS_DIR [--iterations N] [--seconds S] "
                             "[--seed X] [--save N FILE]\n");
        return 2;
    }
    const long iterations = ArgValue(argc, argv, "--iterations", 20000);
    const long seconds = ArgValue(argc, argv, "--seconds", 60);
    g_seed = static_cast<unsigned long long>(ArgValue(argc, argv, "--seed", 1));

    QDir dir(QString::fromLocal8Bit(argv[1]));
    std::vector<QByteArray> corpus;
    for (const QString& name : dir.entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            corpus.push_back(f.readAll());
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "fuzz_xls_workbook: no corpus in %s\n", argv[1]);
        return 1;
    }
    const auto mutation = [&](long i) {
        std::mt19937_64 rng(g_seed * 0x9E3779B97F4A7C15ull + quint64(i));
        return Mutate(corpus[size_t(rng() % corpus.size())], rng);
    };
    for (int i = 1; i + 2 < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0) {
            QFile out(QString::fromLocal8Bit(argv[i + 2]));
            const QByteArray input = mutation(std::strtol(argv[i + 1], nullptr, 10));
            return out.open(QIODevice::WriteOnly) && out.write(input) == input.size() ? 0 : 1;
        }
    }

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) &&                             \
    !(defined(__has_feature) &&                                                                    \
      (__has_feature(address_sanitizer) || __has_feature(thread_sanitizer)))
    // Outside the sanitizer builds, an allocation that follows a claimed size fails here
    // rather than taking the machine's memory.
    const rlimit rl{rlim_t(1) << 30, rlim_t(1) << 30};
    setrlimit(RLIMIT_AS, &rl);
#endif
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(SayWhichInput);
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGALRM, SIGFPE})
        std::signal(sig, OnFatalSignal);

    for (const QByteArray& input : corpus)
        Run(input);
    QElapsedTimer clock;
    clock.start();
    long done = 0;
    for (; done < iterations && clock.elapsed() < seconds * 1000; ++done) {
        g_input = sig_atomic_t(done);
        Run(mutation(done));
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("fuzz_xls_workbook: %zu corpus files and %ld mutations in %.1f s, %ld sheets "
                "read, peak RSS %ld MB\n",
                corpus.size(), done, clock.elapsed() / 1000.0, g_sheetsRead, ru.ru_maxrss / 1024);
    return 0;
}

#endif
