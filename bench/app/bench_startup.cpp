// Start-up of the program against the least a Qt Widgets program does to show a
// window, both in one run: from before a process is launched to its window shown
// and painted, each the median of several launches taken by turns, so the load of a
// shared machine falls on all alike. The program runs its real start-up (modules,
// database lock, every window of the start-up, the main window shown and its list
// filled) from a folder laid out like the program's, once under each name: "Pulvex"
// is the oximeter variant, "Netvex" the online one. The full run exits 1 when a
// variant takes more than three times the window; --quick (CTest) only reports. A row
// beside them shows the window with one line of text: most of what it adds is the
// system's font configuration, read by any program that shows text.
#include "ShownClock.h"
#include "sessions/game/MailboxNamespace.h"

#include "app/Startup.h"
#include "tests/common/ProgramFolder.h"
#include "mainwindow/fmMain.h"
#include "platform/gui/GuardedApplication.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

using namespace pulvex;

namespace {

constexpr double kStartupLimit = 3; // the program's start-up against the window's

// main() of the program up to its main window shown.
int RunProgram(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    InitializeModules();
    if (!LockDatabaseFolder())
        return 2;
    CreateApplicationWindows();
    fmMain->show();
    bench::ReportShown(fmMain);
    FinalizeModules();
    return 0;
}

// The program's folder with this bench standing in for the program under both names
// (hard links: the variant is read from the program file's own name) and a database
// of its own; everything else is the built program's.
bool LayOutFolder(const QString& self, const QString& folder)
{
    return test::LinkBuiltProgramFiles(folder) && QDir(folder).mkdir(QStringLiteral("DB")) &&
           test::LinkOrCopy(self, folder + QStringLiteral("/Pulvex")) &&
           test::LinkOrCopy(self, folder + QStringLiteral("/Netvex"));
}

// Milliseconds from before the launch to the window shown; negative when it failed.
double Launch(const QString& program, const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const long long t0 = bench::MonotonicNs();
    child.start(program, args);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("SHOWN ") && child.exitCode() == 0)
            return double(line.mid(6).toLongLong() - t0) / 1e6;
    return -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    if (name == QLatin1String("Pulvex") || name == QLatin1String("Netvex"))
        return RunProgram(argc, argv);

    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // The game windows open their mailboxes at start-up: in a namespace of this run's own.
    MailboxNamespace mailboxes("startup");
    QTemporaryDir folder(app.applicationDirPath() + QStringLiteral("/startup-XXXXXX"));
    if (!folder.isValid() || !LayOutFolder(app.applicationFilePath(), folder.path())) {
        std::fprintf(stderr, "cannot lay out the program folder\n");
        return 1;
    }
    struct Kind {
        const char* label;
        QString program;
        QStringList args;
        std::vector<double> ms;
    };
    const QString window = app.applicationDirPath() + QStringLiteral("/bench_startup_window");
    std::vector<Kind> kinds = {
        {"a minimal Qt window", window, {}, {}},
        {"oximeter variant (Pulvex)", folder.path() + QStringLiteral("/Pulvex"), {}, {}},
        {"online variant (Netvex)", folder.path() + QStringLiteral("/Netvex"), {}, {}},
        // Not a goal: what reading the system's fonts adds to any window with text.
        {"the window with a line of text", window, {QStringLiteral("--text")}, {}},
    };
    // One launch of each first: the files come into the page cache for all alike.
    // Single launches on a shared machine move by milliseconds: enough of them keep the
    // medians, and so the ratio, steady from run to run.
    const int repeats = quick ? 3 : 21;
    for (int r = -1; r < repeats; ++r) {
        for (Kind& k : kinds) {
            const double ms = Launch(k.program, k.args);
            if (ms < 0) {
                std::fprintf(stderr, "%s did not show its window\n", k.label);
                return 1;
            }
            if (r >= 0)
                k.ms.push_back(ms);
        }
    }
    // Each launch against the window's launch of its own turn: load that comes and goes
    // over the run falls on both sides of every ratio.
    const auto ratio = [&](const Kind& k) {
        std::vector<double> r;
        for (size_t i = 0; i < k.ms.size(); ++i)
            r.push_back(k.ms[i] / kinds[0].ms[i]);
        return Median(r);
    };
    std::printf("start-up to the window shown, median of %d launches by turns,\n"
                "against the window's launch of the same turn:\n",
                repeats);
    std::printf("  %-30s %7.1f ms\n", kinds[0].label, Median(kinds[0].ms));
    std::printf("  %-30s %7.1f ms (x%.2f)\n", kinds[3].label, Median(kinds[3].ms), ratio(kinds[3]));
    bool ok = true;
    for (size_t i = 1; i < 3; ++i) {
        const double x = ratio(kinds[i]);
        const bool met = x <= kStartupLimit;
        std::printf("  %-30s %7.1f ms (x%.2f, goal x%.0f: %s)\n", kinds[i].label,
                    Median(kinds[i].ms), x, kStartupLimit, met ? "met" : "MISSED");
        ok &= met;
    }
    return quick || ok ? 0 : 1;
}
