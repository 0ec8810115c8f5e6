// The dynamics report of a training seance of six one-hour sessions (about
// 4,500 beats each): reading, analysing, the four pictures and the filled
// template, as the dynamics button runs it. Fails above 1 s.
#include "review/SyntheticSeance.h"

#include "review/dynamics/Dynamics.h"

#include <QApplication>
#include <QDir>
#include <QLineSeries>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

// QT_QPA_PLATFORM is set to offscreen before QApplication is constructed, so the report's pictures
// are drawn without a display.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    // The trailing slash matters because each session's file name is appended directly to this
    // path.
    const QString id = tmp.path() + "/S/";
    QDir().mkpath(id);
    // Six sessions: the first file has no prefix and the others are 2_ to 6_. The second argument
    // to MakeBeats grows by 10 per session, from 780 to 830.
    const char* prefixes[] = {"", "2_", "3_", "4_", "5_", "6_"};
    for (int n = 0; n < 6; ++n)
        if (!reviewtest::WriteRR(id + prefixes[n] + "RR.bfd",
                                 reviewtest::MakeBeats(3600, 780 + 10 * n, 40))) {
            std::fprintf(stderr, "cannot write the seance files\n");
            return 1;
        }
    const QString file =
        QStringLiteral(PULVEX_SOURCE_DIR "/resources/documents/ConclusionAll.Russian.rtf");
    TfmDynamics form;
    // ExecDialog returns 0 without showing the dialog, so Execute runs through without waiting for
    // a user.
    form.TemplateFile = [file] { return file; };
    form.ExecDialog = [](QDialog&) { return 0; };
    double best = 1e9, first = 0;
    // The first run is reported on its own. The verdict uses the fastest of the three.
    for (int run = 0; run < 3; ++run) {
        const auto t0 = Clock::now();
        form.Execute(id);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (run == 0)
            first = ms;
        best = std::min(best, ms);
    }
    // Each series must hold one point per session, so that the timing covers all six analyses.
    if (form.Series1->count() != 6 || form.Series_BP->count() != 6) {
        std::fprintf(stderr, "the sessions were not all analysed\n");
        return 1;
    }
    std::printf("dynamics report, 6 x 1 h sessions: first %.1f ms, best %.1f ms\n", first, best);
    // The bench fails when even the fastest run takes 1000 ms or more.
    return best < 1000 ? 0 : 1;
}
