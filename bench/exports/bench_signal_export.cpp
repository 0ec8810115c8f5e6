// The signal text export as the results view runs it: the session's signal file
// is mapped and read whole (the view's summary does that on loading), then
// exported. Times the export of 1 h and 24 h of a 1000 Hz signal and the memory
// it adds: the peak resident size is reset after loading, so what the export
// holds shows, not the mapped file. Each length runs in a process of its own.
// Beside the export, in the same process, a plain loop of std::to_chars writing the
// same bytes (checked) to another file: the floor for the formatting and writing.
// The full run exits 1 when 1 h takes 3 s or more, 24 h adds more memory than
// 1 h did by more than 16 MB, or 24 h takes more than twice the plain loop;
// --quick (CTest) exports 10 min and only reports.
#include "review/SyntheticSeance.h"

#include "review/TextExports.h"
#include "shell/BFDFile.h"
#include "shell/options/Options.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kRateHz = 1000;
constexpr double kLimitHourS = 3;
constexpr long kGrowthLimitKB = 16 * 1024;
constexpr double kPlainLoopLimit = 2;

long StatusKB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// A pulse-like signal, written in blocks.
bool WriteSignal(const QString& file, double seconds)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(reviewtest::BFDHeader("Ivanov"));
    const qint64 count = qint64(seconds * kRateHz);
    std::vector<float> block;
    block.reserve(1 << 20);
    for (qint64 i = 0; i < count; ++i) {
        const double t = double(i) / kRateHz;
        block.push_back(float(t));
        block.push_back(float(600 + 300 * std::sin(t * 7.5) + 0.37 * double(i % 97)));
        if (block.size() >= (1 << 20) || i + 1 == count) {
            const qint64 bytes = qint64(block.size() * sizeof(float));
            if (f.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes)
                return false;
            block.clear();
        }
    }
    return f.flush();
}

// The signal's lines the plainest way: every value of the bench's signal lies between 0.0001
// and 1e15, where "%.15g" gives the export's text.
double WritePlain(const QString& file, const TBFDMapping* signal, const QByteArray& header)
{
    const auto start = Clock::now();
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    std::string chunk(header.constData(), size_t(header.size()));
    chunk.reserve(1 << 21);
    const char separator = char(DecimalSeparator.toLatin1());
    for (qsizetype i = 0; i < signal->Count; ++i) {
        char buf[32];
        char* end =
            std::to_chars(buf, buf + sizeof buf, double(signal->Value(i)), std::chars_format::general, 15)
                .ptr;
        for (char* c = buf; c != end; ++c)
            if (*c == '.')
                *c = separator;
        chunk.append(buf, end);
        chunk += "\r\n";
        if (chunk.size() >= (1 << 20)) {
            f.write(chunk.data(), qint64(chunk.size()));
            chunk.clear();
        }
    }
    f.write(chunk.data(), qint64(chunk.size()));
    f.close();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool SameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 22) != fb.read(1 << 22))
            return false;
    return true;
}

// One length in this process: "seconds kilobytes-added lines plain-seconds same-bytes".
int Measure(double seconds)
{
    DecimalSeparator = u',';
    QTemporaryDir dir;
    const QString signal = dir.filePath("ECG.bfd");
    if (!WriteSignal(signal, seconds))
        return 2;
    TBFDMapping* mapping = OpenBFDMapping(signal);
    if (!mapping)
        return 2;
    volatile float sum = 0;
    for (qsizetype i = 0; i < mapping->Count; i += 512)
        sum = sum + mapping->Value(i);
    // Reset the peak: what follows is the export's own.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    refs.close();
    const long before = StatusKB("VmRSS:");
    const auto start = Clock::now();
    QString error;
    const bool ok = ExportSignalText(dir.filePath("ECG.txt"), mapping, &error);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const long added = StatusKB("VmHWM:") - before;
    if (!ok) {
        CloseBFDMapping(mapping);
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    QFile exported(dir.filePath("ECG.txt"));
    const QByteArray header = exported.open(QIODevice::ReadOnly) ? exported.readLine() : QByteArray();
    exported.close();
    const double plain = WritePlain(dir.filePath("plain.txt"), mapping, header);
    CloseBFDMapping(mapping);
    const bool same = SameBytes(dir.filePath("ECG.txt"), dir.filePath("plain.txt"));
    std::printf("%.3f %ld %lld %.3f %d\n", elapsed, added,
                qlonglong(QFileInfo(dir.filePath("ECG.txt")).size()), plain, same ? 1 : 0);
    return 0;
}

struct Result {
    double seconds = 0;
    long addedKB = 0;
    qint64 bytes = 0;
    double plainSeconds = 0;
    bool same = false;
    bool ok = false;
};

Result RunChild(const QString& self, double seconds)
{
    QProcess p;
    p.start(self, {QStringLiteral("--one"), QString::number(seconds)});
    p.waitForFinished(-1);
    Result r;
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() == 0 && f.size() == 5) {
        r.seconds = f[0].toDouble();
        r.addedKB = f[1].toLong();
        r.bytes = f[2].toLongLong();
        r.plainSeconds = f[3].toDouble();
        r.same = f[4] == "1";
        r.ok = true;
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--one"))
        return Measure(args[2].toDouble());
    const bool quick = args.contains(QStringLiteral("--quick"));
    const std::vector<std::pair<const char*, double>> lengths =
        quick ? std::vector<std::pair<const char*, double>>{{"10 min", 600}}
              : std::vector<std::pair<const char*, double>>{{"1 h", 3600}, {"24 h", 86400}};
    std::vector<Result> results;
    for (const auto& [name, seconds] : lengths) {
        const Result r = RunChild(app.applicationFilePath(), seconds);
        if (!r.ok) {
            std::printf("%-7s failed\n", name);
            return 2;
        }
        std::printf("%-7s %10.0f lines  %8.3f s  %7.1f MB text  +%ld KB peak memory;  plain "
                    "to_chars loop %8.3f s (export x%.2f), same bytes: %s\n",
                    name, seconds * kRateHz + 1, r.seconds, double(r.bytes) / 1e6, r.addedKB,
                    r.plainSeconds, r.seconds / r.plainSeconds, r.same ? "yes" : "NO");
        std::fflush(stdout);
        if (!r.same)
            return 1;
        results.push_back(r);
    }
    if (quick)
        return 0;
    const bool fast = results[0].seconds < kLimitHourS;
    const bool flat = results[1].addedKB - results[0].addedKB < kGrowthLimitKB;
    const bool nearPlain = results[1].seconds <= kPlainLoopLimit * results[1].plainSeconds;
    std::printf("1 h under %.0f s: %s; 24 h memory flat: %s; 24 h within %.0fx the plain loop: %s\n",
                kLimitHourS, fast ? "yes" : "NO", flat ? "yes" : "NO", kPlainLoopLimit,
                nearPlain ? "yes" : "NO");
    return fast && flat && nearPlain ? 0 : 1;
}
