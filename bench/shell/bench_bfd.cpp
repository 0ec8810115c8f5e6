// One hour of pulse-oximeter signal (3.6 million records): writing it record
// by record as a session does, and reading it back through the mapping,
// against a plain sequential read of the same file from the page cache.
#include "shell/BFDFile.h"
#include "shell/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The same pass in every variant: the smallest and largest value and the
// last time, as a chart's min/max pass needs them.
struct Pass {
    float lo = 1e30f, hi = -1e30f, last = 0;
    bool operator==(const Pass&) const = default;
};

void SumRecords(const unsigned char* p, qsizetype count, Pass& r)
{
    float lo = r.lo, hi = r.hi;
    for (qsizetype i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, p + i * 8 + 4, 4);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    r.lo = lo;
    r.hi = hi;
    if (count > 0)
        std::memcpy(&r.last, p + (count - 1) * 8, 4);
}

Pass PlainRead(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    static std::vector<unsigned char> buf(1 << 20);
    Pass sum;
    bool header = true;
    size_t carry = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data() + carry, buf.size() - carry);
        if (n <= 0)
            break;
        size_t have = carry + size_t(n);
        size_t at = 0;
        if (header) {
            const void* z = std::memchr(buf.data(), 0, have);
            if (!z) {
                carry = 0;
                continue;
            }
            at = size_t(static_cast<const unsigned char*>(z) - buf.data()) + 1;
            header = false;
        }
        const size_t whole = (have - at) / 8;
        SumRecords(buf.data() + at, qsizetype(whole), sum);
        carry = have - at - whole * 8;
        std::memmove(buf.data(), buf.data() + at + whole * 8, carry);
    }
    ::close(fd);
    return sum;
}

Pass MappedPass(const QString& file, bool samples)
{
    TBFDMapping* m = OpenBFDMapping(file);
    if (!m)
        return {};
    Pass sum;
    if (samples) {
        const float* f = m->Samples();
        for (qsizetype i = 0; i < m->Count; ++i) {
            sum.lo = std::min(sum.lo, f[2 * i + 1]);
            sum.hi = std::max(sum.hi, f[2 * i + 1]);
        }
        if (m->Count > 0)
            sum.last = f[2 * m->Count - 2];
    } else {
        SumRecords(m->Records, m->Count, sum);
    }
    CloseBFDMapping(m);
    return sum;
}

template <typename F> double Best(int runs, F f, Pass& result)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        result = f();
        best = std::min(best, Ms(Clock::now() - t0));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int records = quick ? 36000 : 3600000;
    const int runs = quick ? 3 : 10;

    QTemporaryDir tmp;
    TDB db;
    db.Open(tmp.path() + "/DB");
    QDir().mkpath(tmp.path() + "/DB/DATA");
    if (!db.Patient->Add("Ann")) {
        std::fprintf(stderr, "cannot make the participant\n");
        return 1;
    }
    db.Seance->SetParentID(db.Patient->ID());
    db.Seance->Add("");
    const QString seance = db.Seance->ID();

    const auto t0 = Clock::now();
    TBFDHandle h = CreateBFDFile(seance, "PPG", &db);
    bool ok = h != INVALID_BFD_HANDLE;
    for (int i = 0; ok && i < records; ++i)
        ok = WriteBFDRecord(h, float(i % 977) * 0.001f, float(i) * 0.001f);
    CloseBFDFile(h);
    const double writeMs = Ms(Clock::now() - t0);
    if (!ok) {
        std::fprintf(stderr, "write failed\n");
        return 1;
    }
    const QString file = seance + "PPG.bfd";
    const qint64 bytes = QFileInfo(file).size();

    Pass readSum, mapSum, samplesSum;
    PlainRead(file); // into the page cache
    const double readMs = Best(
        runs, [&] { return PlainRead(file); }, readSum);
    const double mapMs = Best(
        runs, [&] { return MappedPass(file, false); }, mapSum);
    const double samplesMs = Best(
        runs, [&] { return MappedPass(file, true); }, samplesSum);
    if (!(mapSum == readSum) || !(samplesSum == readSum) || readSum.last <= 0) {
        std::fprintf(stderr, "passes differ\n");
        return 1;
    }

    std::printf("records %d, file %.1f MB\n", records, double(bytes) / 1e6);
    std::printf("write record by record      %8.1f ms  (%.2f us/record)\n", writeMs,
                writeMs * 1000 / records);
    std::printf("plain read + pass           %8.2f ms\n", readMs);
    std::printf("mapping + pass in place     %8.2f ms  ratio %.2f\n", mapMs, mapMs / readMs);
    std::printf("mapping + Samples() pass  %8.2f ms  ratio %.2f\n", samplesMs, samplesMs / readMs);
    return 0;
}
