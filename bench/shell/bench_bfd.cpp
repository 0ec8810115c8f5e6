// A signal file the way the program uses it, at 10 min, 1 h, 6 h and 24 h of 1000 Hz:
// recording it record by record with one flush per read tick (100 records), as a
// session does, and opening it for the results view: the mapping and the min/max
// summary built from the records in place. Against a plain sequential read of the
// same file from the page cache. Files go to a temporary folder, one at a time.
// The full run exits 1 when recording falls below 5000 x real time or the summary
// of a day takes longer than its limit; --quick (CTest): 10 min and 1 h, reports only.
#include "plots/MinMaxPyramid.h"
#include "shell/BFDFile.h"
#include "shell/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

constexpr double kRecordingSpeedGoal = 5000; // x real time at 1000 Hz
constexpr double kDaySummaryLimitMs = 500;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A plain read of the file with the same min/max pass, for comparison.
MinMax PlainRead(const QString& file)
{
    MinMax r;
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return r;
    static std::vector<unsigned char> buf(1 << 20);
    bool header = true;
    size_t carry = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data() + carry, buf.size() - carry);
        if (n <= 0)
            break;
        const size_t have = carry + size_t(n);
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
        for (size_t i = 0; i < whole; ++i) {
            float v;
            std::memcpy(&v, buf.data() + at + i * 8 + 4, 4);
            r.add(v);
        }
        carry = have - at - whole * 8;
        std::memmove(buf.data(), buf.data() + at + whole * 8, carry);
    }
    ::close(fd);
    return r;
}

// What the results view does on opening: map the file, summarise the records in place.
MinMax ViewOpen(const QString& file, MinMaxPyramid& pyramid)
{
    TBFDMapping* m = OpenBFDMapping(file);
    if (!m)
        return {};
    pyramid.build(m->Records, size_t(m->Count));
    const MinMax all = pyramid.query(0, size_t(m->Count));
    pyramid.clear();
    CloseBFDMapping(m);
    return all;
}

template <typename F> double Best(int runs, F f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, Ms(Clock::now() - t0));
    }
    return best;
}

struct Figures {
    double seconds, writeNsPerRecord, plainMs, viewMs, fileMB;
};

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::vector<std::pair<const char*, double>> lengths = {{"10 min", 600}, {"1 h", 3600}};
    if (!quick) {
        lengths.push_back({"6 h", 6 * 3600});
        lengths.push_back({"24 h", 24 * 3600});
    }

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
    const QString file = seance + "PPG.bfd";

    std::vector<Figures> figures;
    for (auto [name, seconds] : lengths) {
        const long records = long(seconds * 1000);
        const auto t0 = Clock::now();
        TBFDHandle h = CreateBFDFile(seance, "PPG", &db);
        bool ok = h != INVALID_BFD_HANDLE;
        for (long i = 0; ok && i < records; ++i) {
            ok = WriteBFDRecord(h, float(i % 977) * 0.001f, float(i) * 0.001f);
            if (i % 100 == 99)
                ok = ok && FlushBFDFile(h); // the end of a read tick
        }
        ok = CloseBFDFile(h) && ok;
        const double writeMs = Ms(Clock::now() - t0);
        if (!ok) {
            std::fprintf(stderr, "write failed\n");
            return 1;
        }
        MinMax plain, viewed;
        MinMaxPyramid pyramid;
        const int runs = seconds > 4000 ? 3 : 10;
        const double plainMs = Best(runs, [&] { plain = PlainRead(file); });
        const double viewMs = Best(runs, [&] { viewed = ViewOpen(file, pyramid); });
        if (plain.min != viewed.min || plain.max != viewed.max || plain.empty()) {
            std::fprintf(stderr, "the summary differs from the plain pass\n");
            return 1;
        }
        const double fileMB = double(QFileInfo(file).size()) / 1e6;
        figures.push_back({seconds, writeMs * 1e6 / double(records), plainMs, viewMs, fileMB});
        std::printf("%-6s %9ld records, %6.1f MB: recording %6.1f ns/record (%6.0f x real time), "
                    "view open (map + summary) %8.2f ms, plain read + pass %8.2f ms\n",
                    name, records, fileMB, figures.back().writeNsPerRecord,
                    1e6 / figures.back().writeNsPerRecord, viewMs, plainMs);
        QFile::remove(file);
    }
    for (size_t i = 1; i < figures.size(); ++i)
        std::printf("growth %s -> %s (x%.0f in length): recording x%.2f, view open x%.2f\n",
                    lengths[i - 1].first, lengths[i].first,
                    figures[i].seconds / figures[i - 1].seconds,
                    figures[i].writeNsPerRecord * figures[i].seconds /
                        (figures[i - 1].writeNsPerRecord * figures[i - 1].seconds),
                    figures[i].viewMs / figures[i - 1].viewMs);
    if (quick)
        return 0;
    bool ok = true;
    for (const Figures& f : figures) {
        const double speed = 1e6 / f.writeNsPerRecord;
        if (speed < kRecordingSpeedGoal) {
            std::printf("MISSED: recording %.0f x real time (goal %.0f)\n", speed,
                        kRecordingSpeedGoal);
            ok = false;
        }
    }
    if (figures.back().viewMs >= kDaySummaryLimitMs) {
        std::printf("MISSED: a day's view open %.0f ms (limit %.0f)\n", figures.back().viewMs,
                    kDaySummaryLimitMs);
        ok = false;
    }
    std::printf("%s\n", ok ? "goals met" : "goals missed");
    return ok ? 0 : 1;
}
