// The layout helper's cost against what a document holds. For ordinary
// documents (text, tables, charts, scanned pages, a 40-page conclusion) and for
// the crafted shapes that freeze Qt's layout: the RTF size, the helper's
// processor time until shown and in all, its cost per MB, and the share of the
// allowance it took (the larger of RtfShowAllowanceMs until shown and
// RtfLayoutAllowanceMs in all). The margin is how far the costliest ordinary
// document stays below its allowance and the cheapest crafted one above it; an
// ordinary document must stay below a third of it (a machine three times
// slower). Each verdict is then given by the guard itself: ordinary documents
// shown, crafted ones refused. --quick: smaller documents, crafted ones judged
// only by the guard.
#include "platform/richtext/RtfLayoutGuard.h"
#include "tests/platform/richtext/HeavyRtf.h"
#include "tests/platform/richtext/OrdinaryRtf.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace pulvex;

namespace {

qint64 ProcessCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
}

struct Cost {
    qint64 cpuMs = 0;
    qint64 shownMs = -1; // by the time it was shown; -1 when it never was
    bool finished = false;
    TRtfContent content;
};

// Has the helper read and lay out the file, up to capMs of its processor time.
class Helper {
public:
    Cost Measure(const QString& file, const QSize& size, const QFont& font, qint64 capMs)
    {
        if (!process_) {
            process_ = std::make_unique<QProcess>();
            process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process_->start(QDir(QCoreApplication::applicationDirPath())
                                .filePath(QLatin1String(kRtfLayoutHelperName)),
                            {});
            process_->waitForReadyRead(30000);
            process_->readLine();
        }
        Cost cost;
        cost.content.bytes = QFileInfo(file).size();
        process_->write("judge " + QByteArray::number(size.width()) + ' ' +
                        QByteArray::number(size.height()) + '\n' + font.toString().toUtf8() +
                        '\n' + file.toUtf8().toPercentEncoding() + '\n');
        const qint64 before = ProcessCpuMs(process_->processId());
        for (;;) {
            process_->waitForReadyRead(10);
            while (process_->canReadLine()) {
                const QList<QByteArray> w = process_->readLine().trimmed().split(' ');
                if (w[0] == "read" && w.size() == 6) {
                    cost.content.characters = w[1].toLongLong();
                    cost.content.pixels = w[2].toLongLong();
                    cost.content.crowded = w[3].toLongLong();
                    cost.content.cells = w[4].toLongLong();
                    cost.content.crowdedSquares = w[5].toLongLong();
                } else if (w[0] == "shown" && w.size() == 1) {
                    cost.shownMs = ProcessCpuMs(process_->processId()) - before;
                } else if (w[0] == "done" && w.size() == 2) {
                    cost.cpuMs = w[1].toLongLong() / 1000;
                    cost.finished = true;
                    return cost;
                }
            }
            cost.cpuMs = ProcessCpuMs(process_->processId()) - before;
            if (cost.cpuMs > capMs || process_->state() != QProcess::Running) {
                process_->kill();
                process_->waitForFinished();
                process_.reset();
                return cost;
            }
        }
    }

private:
    std::unique_ptr<QProcess> process_;
};

struct Doc {
    const char* what;
    QByteArray rtf;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains("--quick");
    const int s = quick ? 10 : 1;
    QTemporaryDir dir;
    const QFont font(QStringLiteral("Arial"), 10);
    const QSize size(620, 500);

    const Doc ordinary[] = {
        {"text, 10 pages", test::TextPages(10)},
        {"text, 400 pages", test::TextPages(400 / s)},
        {"conclusion, 20 pages", test::Conclusion(20 / s, 0)},
        {"tables, 2,000 rows", test::MeasurementTables(2000 / s)},
        {"tables, 6,000 rows", test::MeasurementTables(6000 / s)},
        {"one table of 6,000 rows", test::MeasurementTables(6000 / s, false)},
        {"one table of 64x2,000 cells", test::TableRows(2000 / s)},
        {"charts, 10 of 700x300", test::Conclusion(10, 10)},
        {"conclusion, 40 pages, 20 charts", test::Conclusion(40 / s, 20 / s, 1600, 900)},
        {"conclusion, 160 pages, 80 charts", test::Conclusion(160 / s, 80 / s, 1600, 900)},
        {"1 scanned page", test::ScannedPages(1)},
        {"3 scanned pages", test::ScannedPages(quick ? 1 : 3)},
        {"10 scanned pages", test::ScannedPages(quick ? 1 : 10)},
        {"a list of 8,000 items", test::ListItems(8000 / s)},
        {"one paragraph of 50,000 words", test::LongParagraph(50000 / s)},
        {"one paragraph of 100,000 words", test::LongParagraph(100000 / s)},
    };
    const Doc crafted[] = {
        {"narrow pictures on lines", test::NarrowPictures(500, false)},
        {"squeezed narrow pictures", test::NarrowPictures(500, true)},
        {"600,000-letter word", test::LongWord(600000)},
        {"1,000 rows of 1 of 63 cells", test::ShortRows(1000)},
        {"40,000 right tabs", test::RightTabs(40000)},
    };
    int n = 0;
    const auto write = [&](const Doc& d) {
        const QString file = dir.filePath(QString::number(++n) + ".rtf");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(d.rtf);
        return file;
    };

    std::printf("%-34s %7s %8s %8s %7s %10s %8s %8s %9s %8s %6s\n", "document", "KB", "chars",
                "crowded", "cells", "pixels", "shown ms", "cpu ms", "ms/MB", "allowed", "share");
    Helper helper;
    double worstOrdinary = 0, leastCrafted = 1e9;
    const auto row = [&](const Doc& d, const Cost& c) {
        // The larger of the shares of what it may take until shown and in all.
        const qint64 allowed = RtfLayoutAllowanceMs(c.content);
        const qint64 shownCost = c.shownMs >= 0 ? c.shownMs : c.cpuMs;
        const double share = std::max(double(shownCost) / double(RtfShowAllowanceMs(c.content)),
                                      double(c.cpuMs) / double(allowed));
        std::printf("%-34s %7lld %8lld %8lld %7lld %10lld %1s%7lld %1s%7lld %9.1f %8lld %6.2f%s\n",
                    d.what,
                    static_cast<long long>(d.rtf.size() / 1024),
                    static_cast<long long>(c.content.characters),
                    static_cast<long long>(c.content.crowded),
                    static_cast<long long>(c.content.cells),
                    static_cast<long long>(c.content.pixels), c.shownMs >= 0 ? "" : ">",
                    static_cast<long long>(shownCost), c.finished ? "" : ">",
                    static_cast<long long>(c.cpuMs),
                    double(c.cpuMs) / (double(d.rtf.size()) / (1 << 20)),
                    static_cast<long long>(allowed), share, c.finished ? "" : "+");
        return share;
    };
    std::vector<QString> ordinaryFiles, craftedFiles;
    for (const Doc& d : ordinary) {
        ordinaryFiles.push_back(write(d));
        const Cost c = helper.Measure(ordinaryFiles.back(), size, font, 60000);
        worstOrdinary = std::max(worstOrdinary, row(d, c));
    }
    for (const Doc& d : crafted) {
        craftedFiles.push_back(write(d));
        if (quick)
            continue;
        // Measured up to ten times what it is allowed.
        TRtfContent known;
        known.bytes = d.rtf.size();
        const Cost c = helper.Measure(craftedFiles.back(), size, font,
                                      10 * RtfLayoutAllowanceMs(known) + 2000);
        leastCrafted = std::min(leastCrafted, row(d, c));
    }
    // A figure of this machine at this moment (a busy one takes more processor
    // time for the same work): told, never a failure of the run.
    std::printf("ordinary documents take at most %.2f of their allowance (a machine %.1fx "
                "slower still fits)%s\n",
                worstOrdinary, 1 / std::max(worstOrdinary, 1e-3),
                worstOrdinary < 1.0 / 3 ? "" : "; MISSED: under 3x");
    if (!quick)
        std::printf("crafted shapes take at least %.2f of theirs (a machine %.1fx faster still "
                    "refuses them); margin %.0fx\n",
                    leastCrafted, leastCrafted, leastCrafted / std::max(worstOrdinary, 1e-3));

    // The guard's verdicts and how long each took to come.
    TRtfLayoutGuard guard;
    bool ok = true;
    const auto judge = [&](const Doc& d, const QString& file, TRtfLayoutGuard::Verdict expected) {
        QElapsedTimer timer;
        timer.start();
        TRtfLayoutGuard::Judgement got;
        QEventLoop loop;
        guard.Judge(file, size, font, &loop, [&](const TRtfLayoutGuard::Judgement& j) {
            got = j;
            loop.quit();
        });
        loop.exec();
        const bool right = got.verdict == expected;
        std::printf("%-34s %s after %6lld ms%s\n", d.what,
                    got.verdict == TRtfLayoutGuard::Verdict::Fits        ? "shown  "
                    : got.verdict == TRtfLayoutGuard::Verdict::TooCostly ? "refused"
                                                                         : "UNJUDGED",
                    static_cast<long long>(timer.elapsed()), right ? "" : "  WRONG");
        ok = ok && right;
    };
    for (size_t i = 0; i < std::size(ordinary); ++i)
        judge(ordinary[i], ordinaryFiles[i], TRtfLayoutGuard::Verdict::Fits);
    for (size_t i = 0; i < std::size(crafted); ++i)
        judge(crafted[i], craftedFiles[i], TRtfLayoutGuard::Verdict::TooCostly);
    return ok ? 0 : 1;
}
