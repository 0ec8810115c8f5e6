// The results view as the program runs it, shown offscreen: opening a seance (load,
// analysis and first paint), each kind of correction with its repaint, scroll steps
// of the signal chart, and the peak memory, at 10 min, 1 h, 6 h and 24 h of a 1000 Hz
// pulse signal and 24 h of a 1024 Hz ECG. The seances are written for this run into
// a temporary folder, one at a time; each is measured in a process of its own, so its
// peak memory is its own. Times are medians of five repeats (the scroll steps: the
// worst step's median); the growth from 6 h to 24 h is measured by opening the two by
// turns in one more process. The full run exits 1 when a goal is missed; --quick (CTest)
// measures 10 min and 1 h and only reports. --statistics: corrections with the Statistics tab
// on screen against the first tab, at 5 min, 10 min, 1 h, 6 h and 24 h, in both variants of
// the program, and the heap each tab keeps over 200 corrections; exits 1 when the tab makes
// a correction more than 1.3 times as slow and more than 10 ms slower, or when the heap grows
// with the corrections. Lengths in seconds after --statistics measure only those.
#include "review/SyntheticSeance.h"

#include "plots/SignalPlot.h"
#include "review/SignalsView.h"
#include "review/conclusion/ConclusionDisplay.h"
#include "shell/options/Options.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

// The goals of a day-long seance.
constexpr double kOpenLimitMs = 1000;
constexpr double kCorrectionLimitMs = 100;
constexpr double kScrollLimitMs = 30;
constexpr double kMemoryLimitOfFile = 1.2;
constexpr double kGrowthLimit = 4; // 24 h against 6 h: linear at most
constexpr double kStatisticsTabLimit = 1.3; // a correction on it against one on the first tab
constexpr double kStatisticsTabSlackMs = 10; // or this much more, where a fixed cost dominates
constexpr int kMemoryCorrections = 200;
constexpr int kSettleCorrections = 20; // caches and pools fill during the first ones
constexpr double kHeapGrowthLimitKB = 2; // per correction, after the first ones

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

long PeakKilobytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Bytes the heap holds for the program, mapped blocks included.
double HeapKilobytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1024;
}

struct Figures {
    double openFirst = 0, openWarm = 0;
    double bad = 0, del = 0, insert = 0, drag = 0;
    double scrollWorst = 0;
    double peakMB = 0, fileMB = 0;
    long beats = 0;
    double correctionWorst() const { return std::max({bad, del, insert, drag}); }
};

// ---- the measuring process ----

double Open(TfmSignalsview& view, const QString& id)
{
    const auto t0 = Clock::now();
    view.SetSessionView(id);
    view.SetSessionID(id);
    QApplication::processEvents(); // the layout of what changed
    view.repaint();
    return Ms(Clock::now() - t0);
}

// A correction through the view's own handler, then the repaint it causes.
template <typename F> double Correction(TfmSignalsview& view, F&& correct)
{
    const auto t0 = Clock::now();
    correct();
    QApplication::processEvents();
    view.repaint();
    return Ms(Clock::now() - t0);
}

int Column(TfmSignalsview& view, double rtimeMs)
{
    return int(view.Chart1->xToPixel(rtimeMs / 1000));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The machine is shared: every figure is the median of a few repeats, so that a
// moment without the processor does not pass for the program's cost.
constexpr int kRepeats = 5;

double Scrolls(TfmSignalsview& view)
{
    double worstStep = 0;
    // Window widths: the default 10 s, then zoomed out to about 20 minutes.
    for (int zoom = 0; zoom <= 7; zoom += 7) {
        for (int i = 0; i < zoom; ++i)
            view.SBXZoomOutClick();
        const int steps = 40;
        const int start = view.ScrollBar1->value();
        std::vector<std::vector<double>> times(steps + 1);
        for (int r = 0; r < kRepeats; ++r) {
            view.ScrollBar1->setValue(start);
            for (int i = 0; i < steps; ++i) {
                const auto s0 = Clock::now();
                view.ScrollBar1->triggerAction(i % 4 == 3 ? QAbstractSlider::SliderSingleStepAdd
                                                          : QAbstractSlider::SliderPageStepAdd);
                view.Chart1->repaint();
                times[size_t(i)].push_back(Ms(Clock::now() - s0));
            }
            // A jump to the middle, as a click on the intervalogram does.
            view.ScrollBar1->setValue(start);
            const auto j0 = Clock::now();
            view.ScrollBar1->setValue(view.ScrollBar1->maximum() / 2);
            view.Chart1->repaint();
            times[steps].push_back(Ms(Clock::now() - j0));
        }
        double worst = 0, total = 0;
        for (int i = 0; i < steps; ++i) {
            worst = std::max(worst, Median(times[size_t(i)]));
            total += Median(times[size_t(i)]);
        }
        const double jump = Median(times[steps]);
        worst = std::max(worst, jump);
        std::printf("    window %5.0f s: scroll step mean %.2f ms, worst %.2f ms, jump %.2f ms\n",
                    view.Chart1->visibleWidth(), total / steps, worst, jump);
        worstStep = std::max(worstStep, worst);
    }
    return worstStep;
}

// The beat after the first the signal chart shows: the corrections start there.
size_t FirstShownBeat(TfmSignalsview& view)
{
    const RRList& l = view.Model.RRList;
    const double t = view.Chart1->visibleStart() * 1000;
    return size_t(std::lower_bound(l.begin(), l.end(), t,
                                   [](const TRRData& d, double v) { return d.Rtime < v; }) -
                  l.begin()) +
           1;
}

// The four kinds of correction in the middle of the recording, where the list is longest to
// move, each the median of a few repeats.
void Corrections(TfmSignalsview& view, Figures& f)
{
    const RRList& l = view.Model.RRList;
    std::vector<double> bad, del, insert, drag;
    for (int r = 0; r < kRepeats; ++r) {
        const size_t k = FirstShownBeat(view);
        bad.push_back(Correction(view, [&] {
            view.XM = (Column(view, l[k].Rtime) + Column(view, l[k + 1].Rtime)) / 2;
            view.PopupMenu1Popup();
            view.N1Click();
        }));
        del.push_back(Correction(view, [&] {
            view.XM = Column(view, l[k + 2].Rtime);
            view.PopupMenu1Popup();
            view.N4Click();
        }));
        insert.push_back(Correction(view, [&] {
            view.XM = (Column(view, l[k + 1].Rtime) + Column(view, l[k + 2].Rtime)) / 2;
            view.PopupMenu1Popup();
            view.N3Click();
        }));
        drag.push_back(Correction(view, [&] {
            const double t = (double(l[k + 3].Rtime) + 20) / 1000;
            emit view.Chart1->markerDragged(int(k + 3), t);
            emit view.Chart1->markerDragFinished(int(k + 3), t);
        }));
    }
    f.bad = Median(bad);
    f.del = Median(del);
    f.insert = Median(insert);
    f.drag = Median(drag);
}

int MeasureCase(const QString& id, const QString& signalFile, const QString& grabs)
{
    Figures f;
    TfmSignalsview view;
    view.resize(1400, 860);
    view.show();
    QApplication::processEvents();

    f.openFirst = Open(view, id);
    std::vector<double> opens;
    for (int r = 0; r < kRepeats; ++r) {
        view.SetSessionID(QString());
        opens.push_back(Open(view, id));
    }
    f.openWarm = Median(opens);
    const RRList& l = view.Model.RRList;
    f.beats = long(l.size());
    if (l.size() < 100)
        return 2;

    // Corrections in the middle of the recording, where the list is longest to move.
    view.ScrollBar1->setValue(view.ScrollBar1->maximum() / 2);
    QApplication::processEvents();
    Corrections(view, f);
    f.scrollWorst = Scrolls(view);

    if (!grabs.isEmpty()) {
        QDir().mkpath(grabs);
        for (int i = 0; i < view.sPageControl1->count(); ++i) {
            if (!view.sPageControl1->isTabVisible(i))
                continue;
            view.sPageControl1->setCurrentIndex(i);
            QApplication::processEvents();
            view.grab().save(grabs + QStringLiteral("/tab%1.png").arg(i));
        }
    }
    f.fileMB = double(QFileInfo(signalFile).size()) / 1e6;
    f.peakMB = double(PeakKilobytes()) * 1024 / 1e6;
    std::printf("RESULT %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.1f %.1f %ld\n", f.openFirst,
                f.openWarm, f.bad, f.del, f.insert, f.drag, f.scrollWorst, f.peakMB, f.fileMB,
                f.beats);
    return 0;
}

// Corrections that leave the beats as they found them, each through the view's own handler,
// count in all. Returns the heap's growth per correction after the first few, in KB.
double HeapGrowthPerCorrection(TfmSignalsview& view, int count)
{
    const RRList& l = view.Model.RRList;
    const size_t k = FirstShownBeat(view);
    auto interval = [&](size_t i) {
        view.XM = (Column(view, l[i].Rtime) + Column(view, l[i + 1].Rtime)) / 2;
        view.PopupMenu1Popup();
    };
    const float moved = l[k + 3].Rtime;
    std::function<void()> steps[] = {
        [&] {
            interval(k);
            view.N1Click();
        },
        [&] {
            interval(k);
            view.N2Click();
        },
        [&] {
            view.XM = Column(view, l[k + 2].Rtime);
            view.PopupMenu1Popup();
            view.N4Click();
        },
        [&] {
            interval(k + 1);
            view.N3Click();
        },
        [&] {
            emit view.Chart1->markerDragged(int(k + 3), (moved + 20.0) / 1000);
            emit view.Chart1->markerDragFinished(int(k + 3), (moved + 20.0) / 1000);
        },
        [&] {
            emit view.Chart1->markerDragged(int(k + 3), moved / 1000.0);
            emit view.Chart1->markerDragFinished(int(k + 3), moved / 1000.0);
        },
    };
    // One correction per pass of an event loop, as the program meets the user's clicks: what
    // a correction leaves to be deleted later (the charts' replaced series) goes when the loop
    // comes round, as it does in the program. Corrections made from outside any loop would
    // keep all of it until the end.
    double settled = 0;
    int done = 0;
    QEventLoop loop;
    QTimer next;
    QObject::connect(&next, &QTimer::timeout, &loop, [&] {
        if (done == kSettleCorrections) {
            malloc_trim(0);
            settled = HeapKilobytes();
        }
        if (done == count) {
            loop.quit();
            return;
        }
        steps[done++ % std::size(steps)]();
        view.repaint();
    });
    next.start(0);
    loop.exec();
    malloc_trim(0);
    return (HeapKilobytes() - settled) / (count - kSettleCorrections);
}

// Corrections with the first tab on screen, then with the Statistics tab, in one variant of
// the program. Prints the worst medians and the heap's growth per correction on each tab; -1
// where the variant has no Statistics tab.
int MeasureTabs(const QString& id, bool online)
{
    OnlineVariant = online;
    TfmSignalsview view;
    // The shipped template, so the conclusion is filled with its pictures as in the program.
    view.rvECGConclusion->TemplateOf = [](const QString&) {
        return QStringLiteral(PULVEX_SOURCE_DIR "/resources/documents/Conclusion.Russian.rtf");
    };
    view.resize(1400, 860);
    view.show();
    QApplication::processEvents();
    Open(view, id);
    if (view.Model.RRList.size() < 100)
        return 2;
    view.ScrollBar1->setValue(view.ScrollBar1->maximum() / 2);
    QApplication::processEvents();
    Figures first, stats;
    Corrections(view, first);
    const double firstHeap = HeapGrowthPerCorrection(view, kMemoryCorrections);
    const int tab = view.sPageControl1->indexOf(view.tsECGResults);
    double statsWorst = -1, statsHeap = -1;
    if (view.sPageControl1->isTabVisible(tab)) {
        view.sPageControl1->setCurrentIndex(tab);
        QApplication::processEvents();
        Corrections(view, stats);
        statsWorst = stats.correctionWorst();
        statsHeap = HeapGrowthPerCorrection(view, kMemoryCorrections);
    }
    std::printf("TABS %.3f %.3f %.3f %.3f %ld\n", first.correctionWorst(), statsWorst, firstHeap,
                statsHeap, long(view.Model.RRList.size()));
    return 0;
}

// The rows of the Statistics tab: a pulse seance of each length, each variant in a process of
// its own.
int StatisticsRows(const QString& self, const QStringList& only)
{
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    struct Length {
        const char* name;
        double seconds;
    };
    const Length lengths[] = {
        {"5 min", 300}, {"10 min", 600}, {"1 h", 3600}, {"6 h", 6 * 3600}, {"24 h", 24 * 3600}};
    std::printf(
        "| length | beats | variant | correction + repaint, first tab | with the Statistics "
        "tab | ratio | goal | heap growth per correction, first tab / Statistics |\n"
        "|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    bool ok = true;
    for (const Length& length : lengths) {
        if (!only.isEmpty() && !only.contains(QString::number(length.seconds)))
            continue;
        const double rate = 1000;
        const QString id = tmp.path() + QStringLiteral("/PPG%1/").arg(int(length.seconds));
        QDir().mkpath(id);
        const auto beats = reviewtest::MakeBeats(length.seconds);
        if (!reviewtest::WriteECG(id + "PPG.bfd", length.seconds, rate, beats, "Ivanova") ||
            !reviewtest::WriteRR(id + "RR.bfd", beats, "Ivanova"))
            return 1;
        for (const bool online : {false, true}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(self, {QStringLiteral("--tabs"), id,
                               online ? QStringLiteral("online") : QStringLiteral("offline")});
            child.waitForFinished(-1);
            QList<QByteArray> v;
            for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
                if (line.startsWith("TABS "))
                    v = line.mid(5).split(' ');
            if (child.exitCode() != 0 || v.size() != 5)
                return 1;
            const double first = v[0].toDouble(), stats = v[1].toDouble();
            const double firstHeap = v[2].toDouble(), statsHeap = v[3].toDouble();
            const long count = v[4].toLong();
            const char* variant = online ? "online" : "offline";
            bool met = firstHeap <= kHeapGrowthLimitKB;
            if (stats < 0) {
                std::printf("| %s | %ld | %s | %.1f ms | no Statistics tab | | | %.1f KB / - |\n",
                            length.name, count, variant, first, firstHeap);
            } else {
                met &=
                    stats <= kStatisticsTabLimit * first || stats <= first + kStatisticsTabSlackMs;
                met &= statsHeap <= kHeapGrowthLimitKB;
                std::printf("| %s | %ld | %s | %.1f ms | %.1f ms | x%.2f | %s | %.1f KB / %.1f KB "
                            "|\n",
                            length.name, count, variant, first, stats, stats / first,
                            met ? "met" : "MISSED", firstHeap, statsHeap);
            }
            std::fflush(stdout);
            ok &= met;
        }
        QDir(id).removeRecursively();
    }
    std::printf("goal: with the Statistics tab at most x%.1f or %.0f ms more than the first tab; "
                "the heap at most %.0f KB more per correction after the first %d\n",
                kStatisticsTabLimit, kStatisticsTabSlackMs, kHeapGrowthLimitKB, kSettleCorrections);
    return ok ? 0 : 1;
}

// Opening the 6 h and the 24 h seance by turns in one process: the load of a shared
// machine then falls on both alike. Prints the medians and their ratio.
int MeasureGrowth(const QString& id6, const QString& id24)
{
    TfmSignalsview view;
    view.resize(1400, 860);
    view.show();
    QApplication::processEvents();
    std::vector<double> six, day;
    for (int r = 0; r < 2 * kRepeats + 1; ++r) {
        view.SetSessionID(QString());
        six.push_back(Open(view, id6));
        view.SetSessionID(QString());
        day.push_back(Open(view, id24));
    }
    std::printf("GROWTH %.3f %.3f\n", Median(six), Median(day));
    return 0;
}

// ---- the run ----

struct Case {
    const char* name;
    const char* kind; // "PPG" or "ECG"
    double seconds;
    double rate;
};

// keep: the seance stays for the growth measure; otherwise it goes once measured.
bool RunCase(const QString& self, const QString& folder, const Case& c, const QString& grabs,
             bool keep, Figures& f)
{
    const QString id = folder + QStringLiteral("/%1%2/").arg(c.kind).arg(int(c.seconds));
    QDir().mkpath(id);
    const auto beats = reviewtest::MakeBeats(c.seconds);
    const QString signal = id + QLatin1String(c.kind) + QStringLiteral(".bfd");
    // "Ivanova" puts the records at an odd offset: they are read unaligned.
    const auto w0 = Clock::now();
    if (!reviewtest::WriteECG(signal, c.seconds, c.rate, beats, "Ivanova") ||
        !reviewtest::WriteRR(id + "RR.bfd", beats, "Ivanova")) {
        std::fprintf(stderr, "cannot write the seance files\n");
        return false;
    }
    std::printf("%s %s seance (%.0f Hz) written in %.1f s\n", c.name, c.kind, c.rate,
                Ms(Clock::now() - w0) / 1000);
    std::fflush(stdout);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--case"), id, signal, grabs});
    const bool done = child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput();
    if (!keep)
        QDir(id).removeRecursively();
    QByteArray result;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("RESULT "))
            result = line.mid(7);
        else if (!line.isEmpty())
            std::printf("%s\n", line.constData());
    }
    const QList<QByteArray> v = result.split(' ');
    if (!done || child.exitCode() != 0 || v.size() != 10) {
        std::fprintf(stderr, "the measuring process failed\n");
        return false;
    }
    f = {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(),
         v[4].toDouble(), v[5].toDouble(), v[6].toDouble(), v[7].toDouble(),
         v[8].toDouble(), v[9].toLong()};
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--growth") == 0) {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return MeasureGrowth(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc >= 4 && std::strcmp(argv[1], "--case") == 0) {
        QApplication app(argc, argv);
        // Qt took the user's locale; the figures go to the parent with a dot.
        std::setlocale(LC_NUMERIC, "C");
        return MeasureCase(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    }
    if (argc == 4 && std::strcmp(argv[1], "--tabs") == 0) {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return MeasureTabs(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "online") == 0);
    }
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc > 1 && std::strcmp(argv[1], "--statistics") == 0)
        return StatisticsRows(app.applicationFilePath(), app.arguments().mid(2));
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // --grabs <folder>: pictures of every tab of the day-long pulse seance.
    const QString grabs = argc > 2 && std::strcmp(argv[1], "--grabs") == 0
                              ? QString::fromLocal8Bit(argv[2])
                              : QString();
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    std::vector<Case> cases = {{"10 min", "PPG", 600, 1000}, {"1 h", "PPG", 3600, 1000}};
    if (!quick) {
        cases.push_back({"6 h", "PPG", 6 * 3600, 1000});
        cases.push_back({"24 h", "PPG", 24 * 3600, 1000});
        cases.push_back({"24 h", "ECG", 24 * 3600, 1024});
    }
    std::vector<Figures> figures;
    for (const Case& c : cases) {
        Figures f;
        const bool day = c.seconds == 86400 && std::strcmp(c.kind, "PPG") == 0;
        // The 6 h and 24 h pulse seances stay for the growth measure.
        const bool keep = !quick && std::strcmp(c.kind, "PPG") == 0 && c.seconds >= 6 * 3600;
        if (!RunCase(app.applicationFilePath(), tmp.path(), c, day ? grabs : QString(), keep, f))
            return 1;
        figures.push_back(f);
    }

    std::printf("\n| length | beats | open (load + first paint) warm | first | correction + "
                "repaint (bad / delete / insert / drag) | scroll step worst | peak memory | "
                "signal file |\n|---|---|---|---|---|---|---|---|\n");
    for (size_t i = 0; i < cases.size(); ++i) {
        const Figures& f = figures[i];
        std::printf("| %s %s %.0f Hz | %ld | %.0f ms | %.0f ms | %.1f / %.1f / %.1f / %.1f ms | "
                    "%.1f ms | %.0f MB | %.0f MB |\n",
                    cases[i].name, cases[i].kind, cases[i].rate, f.beats, f.openWarm, f.openFirst,
                    f.bad, f.del, f.insert, f.drag, f.scrollWorst, f.peakMB, f.fileMB);
    }
    for (size_t i = 1; i < cases.size(); ++i)
        if (std::strcmp(cases[i].kind, cases[i - 1].kind) == 0)
            std::printf("growth %s -> %s (x%.0f in length): open x%.2f, correction x%.2f, "
                        "peak memory x%.2f\n",
                        cases[i - 1].name, cases[i].name, cases[i].seconds / cases[i - 1].seconds,
                        figures[i].openWarm / figures[i - 1].openWarm,
                        figures[i].correctionWorst() / figures[i - 1].correctionWorst(),
                        figures[i].peakMB / figures[i - 1].peakMB);
    if (quick)
        return 0; // the quick run shares CI's cores with the tests: it reports only

    bool ok = true;
    auto goal = [&](bool met, const char* what, double value, double limit) {
        std::printf("%-44s %9.2f (limit %.2f) %s\n", what, value, limit, met ? "ok" : "MISSED");
        ok &= met;
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Figures& f = figures[i];
        if (cases[i].seconds != 86400)
            continue;
        std::printf("goals, 24 h %s:\n", cases[i].kind);
        goal(f.openWarm < kOpenLimitMs, "  open, warm (ms)", f.openWarm, kOpenLimitMs);
        goal(f.correctionWorst() < kCorrectionLimitMs, "  correction + repaint, worst (ms)",
             f.correctionWorst(), kCorrectionLimitMs);
        goal(f.scrollWorst < kScrollLimitMs, "  scroll step, worst (ms)", f.scrollWorst,
             kScrollLimitMs);
        goal(f.peakMB < kMemoryLimitOfFile * f.fileMB, "  peak memory / signal file",
             f.peakMB / f.fileMB, kMemoryLimitOfFile);
    }
    // Cases 2 and 3 are the 6 h and the 24 h pulse seances. Opening must grow no
    // faster than the length: a day at most four times 6 hours, so 6 hours take at
    // least a quarter of a day (fixed costs make it more; a cost growing with the
    // square of the beats, as before, would make it a sixteenth).
    QProcess growth;
    growth.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    growth.start(app.applicationFilePath(),
                 {QStringLiteral("--growth"), tmp.path() + QStringLiteral("/PPG21600/"),
                  tmp.path() + QStringLiteral("/PPG86400/")});
    growth.waitForFinished(-1);
    QList<QByteArray> g;
    for (const QByteArray& line : growth.readAllStandardOutput().split('\n'))
        if (line.startsWith("GROWTH "))
            g = line.mid(7).split(' ');
    if (g.size() != 2) {
        std::fprintf(stderr, "the growth measure failed\n");
        return 1;
    }
    const double six = g[0].toDouble(), day = g[1].toDouble();
    std::printf("opened by turns in one process: 6 h %.1f ms, 24 h %.1f ms\n", six, day);
    goal(day <= kGrowthLimit * six, "open 24 h / open 6 h", day / six, kGrowthLimit);
    return ok ? 0 : 1;
}
