// Time of one refresh of the analysis displays (what every beat correction costs),
// for seances of 5 minutes, 1 hour and 24 hours. --quick: 5 minutes only, no limits.
#include "acquisition/analysis/RRIndices.h"
#include "plots/SignalPlot.h"
#include "review/analysis/AnalysisDisplays.h"
#include "review/analysis/IntervalogramCharts.h"
#include "review/analysis/IntervalogramDisplay.h"
#include "review/analysis/ScattergramDisplay.h"
#include "review/analysis/SpectrumDisplay.h"

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

RRList Beats(double seconds)
{
    RRList list;
    double t = 500;
    for (int k = 0; t < seconds * 1000; ++k) {
        list.push_back(TRRData{float(t), false, false, 0});
        t += 800 + 45 * std::sin(2 * M_PI * 0.25 * t / 1000) +
             30 * std::sin(2 * M_PI * 0.1 * t / 1000) + 7 * std::sin(1.7 * k);
    }
    return list;
}

template <typename F> double Millis(F&& f, int repeat)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < repeat; ++i)
        f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / repeat;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::vector<std::pair<const char*, double>> sizes = {{"5 min", 300}};
    if (!quick) {
        sizes.push_back({"1 hour", 3600});
        sizes.push_back({"24 hours", 86400});
    }
    bool ok = true;
    for (auto [name, seconds] : sizes) {
        RRList beats = Beats(seconds);
        TRRIndices ind;
        std::string text;
        CalcRRIndices(beats, ind, text);
        const int repeat = seconds > 4000 ? 3 : 20;
        const double ivg = Millis([&] { (void)MakeIntervalogram(beats); }, repeat);
        const double scatter = Millis([&] { (void)MakeScattergram(beats); }, repeat);
        const double spectrum = Millis([&] { (void)MakeSpectrum(ind); }, repeat);
        TAnalysisDisplays displays;
        SignalPlot chart3;
        // What the view's refresh runs: its interval check, its own intervalogram
        // chart, then the displays.
        const double fill = Millis(
            [&] {
                const TIntervalogramData data = FillIntervalogram(beats);
                ShowIntervalogram(chart3, data, true);
                displays.ShowAnalysis(beats, data, ind);
            },
            repeat);
        std::printf(
            "%-8s %7zu beats: intervalogram %7.2f ms, scattergram %6.2f ms, spectrum %5.2f ms, "
            "all displays %8.2f ms\n",
            name, beats.size(), ivg, scatter, spectrum, fill);
        // A correction must feel immediate on an hour's recording.
        if (!quick && seconds == 3600 && fill > 100) {
            std::printf("too slow: an hour's refresh takes %.1f ms (limit 100)\n", fill);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
