// Converting a CRV text export into a seance's two files: lines per second and the
// peak memory, for a one-hour recording (7.2 million lines) and a quarter of it; the
// memory must not grow with the file's length.
//
//     bench_crv_convert [--quick]
#include "sessions/CrvConverter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace pulvex;

namespace {

// A synthetic ECG of `lines` samples at 2000 Hz, beats every 0.8 s, in CRV units.
bool WriteCrv(const QString& path, qint64 lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    block.reserve(1 << 20);
    block += CrvSignature;
    block += "\r\n";
    for (qint64 i = 0; i < lines; ++i) {
        const double t = double(i) / CrvFrequency;
        const double d = std::remainder(t - 0.4, 0.8);
        const double uv = 1100 * std::exp(-0.5 * d * d / 8.1e-5) + 15 * std::sin(1.57 * t);
        block += QByteArray::number(std::lround(uv / CrvValueScale));
        block += "\r\n";
        if (block.size() > (1 << 20) - 32) {
            if (f.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return f.write(block) == block.size();
}

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

bool Run(const QTemporaryDir& tmp, qint64 lines)
{
    const QString in = tmp.filePath(QStringLiteral("in.crv"));
    if (!WriteCrv(in, lines))
        return false;
    const long before = PeakRssKb();
    QElapsedTimer clock;
    clock.start();
    const TCrvConversion r = ConvertCrvFile(in, tmp.path() + u'/', {});
    const double s = double(clock.nsecsElapsed()) / 1e9;
    const long after = PeakRssKb();
    std::printf("crv %9lld lines (%5.1f MB): %6.2f s, %5.1f M lines/s, %lld beats, "
                "peak RSS %ld kB (+%ld kB)\n",
                static_cast<long long>(lines), double(QFile(in).size()) / 1e6, s,
                double(lines) / s / 1e6, static_cast<long long>(r.Beats), after,
                after - before);
    QFile::remove(in);
    return r.Result == TCrvResult::Done && r.Samples == lines;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const qint64 hour = qint64(3600) * CrvFrequency;
    QTemporaryDir tmp;
    if (!Run(tmp, quick ? hour / 60 : hour / 4))
        return 1;
    if (!Run(tmp, quick ? hour / 15 : hour))
        return 1;
    return 0;
}
