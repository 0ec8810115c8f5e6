// One refresh of the analysis displays, what every beat correction costs, as the
// program runs it: the results view shown offscreen with a seance of 10 min, 1 h,
// 6 h and 24 h loaded, the view's analysis (Recalculate) with every display's
// ShowAnalysis, then the repaint, on each tab the displays live on. The seances
// are written for this run into a temporary folder (a 100 Hz signal: the refresh
// never reads it). Figures are medians of five repeats. The full run exits 1 when
// a day's refresh takes 100 ms or more; --quick (CTest): 10 min and 1 h, reports only.
#include "review/SyntheticSeance.h"

#include "review/SignalsView.h"
#include "review/analysis/AnalysisResultsDisplay.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kRefreshLimitMs = 100;
constexpr int kRepeats = 5;

template <typename F> double MedianMs(F&& f)
{
    std::vector<double> t;
    for (int i = 0; i < kRepeats; ++i) {
        const auto t0 = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

struct Figures {
    double seconds = 0;
    size_t beats = 0;
    double viewShow = 0, displaysShow = 0; // the two displays' ShowAnalysis alone
    std::vector<double> refresh;           // Recalculate + repaint, per tab
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the figures print with a dot whatever the user's locale
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::vector<std::pair<const char*, double>> lengths = {{"10 min", 600}, {"1 h", 3600}};
    if (!quick) {
        lengths.push_back({"6 h", 6 * 3600});
        lengths.push_back({"24 h", 24 * 3600});
    }
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;

    TfmSignalsview view;
    view.resize(1400, 860);
    view.show();
    QApplication::processEvents();
    const std::vector<std::pair<const char*, QWidget*>> tabs = {
        {"first tab", view.sTabSheet1}, {"spectrum", view.tsSpectrum}, {"histogram", view.tsHist}};

    std::vector<Figures> figures;
    for (auto [name, seconds] : lengths) {
        const QString id = tmp.path() + QStringLiteral("/S%1/").arg(int(seconds));
        QDir().mkpath(id);
        const auto beats = reviewtest::MakeBeats(seconds);
        if (!reviewtest::WriteECG(id + "PPG.bfd", seconds, 100, beats) ||
            !reviewtest::WriteRR(id + "RR.bfd", beats)) {
            std::fprintf(stderr, "cannot write the seance files\n");
            return 1;
        }
        view.sPageControl1->setCurrentWidget(view.sTabSheet1);
        view.SetSessionView(id);
        view.SetSessionID(id);
        QApplication::processEvents();

        Figures f;
        f.seconds = seconds;
        f.beats = view.Model.RRList.size();
        f.viewShow = MedianMs([&] { view.ShowAnalysis(view.Model); });
        f.displaysShow = MedianMs([&] { view.AnalysisDisplays->ShowAnalysis(view.Model); });
        for (const auto& [tabName, tab] : tabs) {
            view.sPageControl1->setCurrentWidget(tab);
            QApplication::processEvents();
            f.refresh.push_back(MedianMs([&] {
                view.Model.Recalculate();
                QApplication::processEvents();
                view.repaint();
            }));
        }
        std::printf("%-6s %6zu beats: ShowAnalysis of the view %6.2f ms, of the analysis "
                    "displays %6.2f ms; analysis + repaint:",
                    name, f.beats, f.viewShow, f.displaysShow);
        for (size_t i = 0; i < tabs.size(); ++i)
            std::printf(" %s %6.2f ms%s", tabs[i].first, f.refresh[i],
                        i + 1 < tabs.size() ? "," : "\n");
        figures.push_back(f);
        view.SetSessionID(QString());
        QDir(id).removeRecursively();
    }
    for (size_t i = 1; i < figures.size(); ++i) {
        const Figures &a = figures[i - 1], &b = figures[i];
        std::printf("growth %s -> %s (x%.0f in length): ShowAnalysis x%.2f, refresh x%.2f\n",
                    lengths[i - 1].first, lengths[i].first, b.seconds / a.seconds,
                    (b.viewShow + b.displaysShow) / (a.viewShow + a.displaysShow),
                    *std::max_element(b.refresh.begin(), b.refresh.end()) /
                        *std::max_element(a.refresh.begin(), a.refresh.end()));
    }
    if (quick)
        return 0; // the quick run shares CI's cores with the tests: it reports only
    const double day = *std::max_element(figures.back().refresh.begin(), figures.back().refresh.end());
    std::printf("a day's refresh, worst tab: %.1f ms (limit %.0f ms) %s\n", day, kRefreshLimitMs,
                day < kRefreshLimitMs ? "ok" : "MISSED");
    return day < kRefreshLimitMs ? 0 : 1;
}
