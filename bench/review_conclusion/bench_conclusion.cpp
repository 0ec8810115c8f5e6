// The conclusion step of an analysis for a 24-hour seance (about 100,000 beats):
// Recalculate with the Statistics tab hidden (the conclusion waits) and shown
// (filled once the analysis has returned), and the fill itself when a reader asks for it.
// --quick: 1 hour.
#include "review/SyntheticSeance.h"

#include "review/SignalsView.h"
#include "review/conclusion/ConclusionDisplay.h"
#include "shell/options/Options.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {
// Times the conclusion step of an analysis on a synthetic seance of 86400 s, or 3600 s with
// --quick, whose RR file is written into a temporary folder. Ms turns each steady-clock interval
// into milliseconds. The view loads the seance, then Recalculate runs with the Statistics tab
// hidden and the conclusion is read directly. The tab is then shown, Recalculate runs again, and
// the events that fill the conclusion afterwards are timed. Once the files are written the run
// always exits 0: it reports only.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const double seconds = quick ? 3600 : 86400;
    QTemporaryDir tmp;
    const QString id = tmp.path() + "/S/";
    QDir().mkpath(id);
    const auto beats = reviewtest::MakeBeats(seconds);
    if (!reviewtest::WriteRR(id + "RR.bfd", beats)) {
        std::fprintf(stderr, "cannot write the seance files\n");
        return 1;
    }
    OnlineVariant = true;
    SetCardTextsSource([] { return TCardTexts{"Анна", "Иванова", "30", "170", "65", "W"}; });
    const QString file = QStringLiteral(PULVEX_SOURCE_DIR "/resources/documents/Conclusion.Russian.rtf");
    TfmSignalsview view;
    // TemplateOf returns this RTF file for any argument, so every conclusion in the run uses the
    // same template.
    view.rvECGConclusion->TemplateOf = [file](const QString&) { return file; };
    view.resize(1400, 860);
    view.show();
    view.SetSessionView(id);
    view.SetSessionID(id);
    QApplication::processEvents();

    const auto a0 = Clock::now();
    view.Recalculate();
    const double hidden = Ms(Clock::now() - a0);
    // Reading Conclusion() right after the hidden-tab Recalculate times the fill a reader triggers
    // on demand.
    const auto f0 = Clock::now();
    const QTextDocument* doc = view.rvECGConclusion->Conclusion();
    const double fill = Ms(Clock::now() - f0);
    view.sPageControl1->setCurrentWidget(view.tsECGResults);
    QApplication::processEvents();
    const auto b0 = Clock::now();
    view.Recalculate();
    const double shown = Ms(Clock::now() - b0);
    // With the tab shown, the conclusion is filled by events processed after Recalculate returns,
    // so that fill is timed here on its own.
    const auto c0 = Clock::now();
    QApplication::processEvents();
    const double later = Ms(Clock::now() - c0);
    std::printf("%.0f s seance, %zu beats: Recalculate %.0f ms with the Statistics tab hidden, "
                "%.0f ms shown (its conclusion then filled in %.0f ms); the fill when read "
                "%.1f ms (%d characters)\n",
                seconds, view.Model.RRList.size(), hidden, shown, later, fill,
                int(doc->characterCount()));
    // The two chart pictures are timed from consecutive clock readings, r0 to r1 and r1 to r2.
    const auto r0 = Clock::now();
    view.rvECGConclusion->RRPicture(kConclusionChartSize);
    const auto r1 = Clock::now();
    view.rvECGConclusion->SpectrumPicture(kConclusionChartSize);
    const auto r2 = Clock::now();
    std::printf("pictures: intervalogram %.1f ms, spectrum %.1f ms\n", Ms(r1 - r0), Ms(r2 - r1));
    // The hidden-tab analysis must not pay for the conclusion.
    return 0;
}
