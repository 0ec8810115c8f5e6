// Timings of the chart paths that must stay interactive on a day-long recording:
// the summary build on setSeries, one paint at several zooms, a scroll step, and
// live appends. --quick runs a small series for CI.
#include "plots/MinMaxPyramid.h"
#include "plots/SignalPlot.h"
#include "tests/plots/SyntheticEcg.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

static double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

int main(int argc, char** argv)
{
    bool quick = false;
    for (int i = 1; i < argc; ++i)
        quick |= std::strcmp(argv[i], "--quick") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const double rate = 1000;
    const double seconds = quick ? 600 : 86400;
    const size_t n = size_t(seconds * rate);

    // One beat period of ECG tiled with a slow wander: cheap to make, real to draw.
    std::vector<float> tmpl(820);
    for (size_t k = 0; k < tmpl.size(); ++k)
        tmpl[k] = float(testdata::EcgAt(double(k) / rate - 0.41));
    std::vector<float> pairs(2 * n);
    for (size_t i = 0; i < n; ++i) {
        pairs[2 * i] = float(i / rate);
        pairs[2 * i + 1] = tmpl[i % tmpl.size()] + float((i / 4000) % 50);
    }
    std::printf("series: %zu points (%.0f s at %.0f Hz), %.0f MB\n", n, seconds, rate,
                pairs.size() * 4 / 1e6);

    MinMaxPyramid pyr;
    auto t0 = Clock::now();
    pyr.build(pairs.data(), n);
    std::printf("pyramid build: %.1f ms, %zu levels, %.1f MB\n", MsSince(t0), pyr.levelCount(),
                pyr.memoryBytes() / 1e6);

    SignalPlot plot;
    plot.resize(1600, 400);
    plot.setValueRange(-800, 1600);
    t0 = Clock::now();
    plot.setSeries(pairs.data(), n);
    std::printf("setSeries (with summary): %.1f ms\n", MsSince(t0));

    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        const auto p0 = Clock::now();
        QPainter painter(&image);
        plot.render(&painter);
        return MsSince(p0);
    };

    bool ok = true;
    const double widths[] = {seconds, 3600, 600, 60, 10, 1};
    std::printf("%-10s %10s %14s %14s\n", "window s", "paint ms", "scroll avg ms", "scroll max ms");
    for (size_t wi = 0; wi < std::size(widths); ++wi) {
        const double w = widths[wi];
        if (w > seconds || (wi > 0 && w == seconds))
            continue;
        plot.setVisibleWindow(0, w);
        paint(); // first paint lays out fonts
        double one = 1e9;
        for (int k = 0; k < 3; ++k)
            one = std::min(one, paint());
        // Scroll steps of a tenth of the window, at places spread over the record.
        double sum = 0, most = 0;
        const int steps = 40;
        for (int k = 0; k < steps; ++k) {
            const double start = (seconds - w) * k / steps;
            plot.setVisibleWindow(start, w);
            plot.setVisibleWindow(start + w / 10, w);
            const double ms = paint();
            sum += ms;
            most = std::max(most, ms);
        }
        std::printf("%-10.0f %10.2f %14.2f %14.2f\n", w, one, sum / steps, most);
        if (most >= 30)
            ok = false;
    }

    // The results view's R markers: one per beat over the whole record, each labelled,
    // with interval arrows.
    {
        std::vector<PlotMarker> markers;
        const double rr = tmpl.size() / rate;
        auto m0 = Clock::now();
        for (double t = 0.41; t < seconds; t += rr) {
            PlotMarker m;
            m.time = t;
            m.label = QStringLiteral("%1 (%2 мс)").arg(markers.size() + 1).arg(820);
            m.labelBackground = QColor(255, 255, 191);
            markers.push_back(std::move(m));
        }
        const size_t count = markers.size();
        plot.setMarkers(std::move(markers));
        plot.setMarkerIntervalArrows(true);
        const double setMs = MsSince(m0);
        for (double w : {seconds, 600.0, 10.0}) {
            plot.setVisibleWindow(seconds / 3, w);
            paint();
            double one = 1e9;
            for (int k = 0; k < 3; ++k)
                one = std::min(one, paint());
            std::printf("with %zu labelled markers (set %.0f ms incl. labels), window %.0f s: paint %.2f ms\n",
                        count, setMs, w, one);
            if (one >= 30)
                ok = false;
        }
    }

    // Live: a 5 s sweep at 1000 Hz, 100 points per tick, one paint per tick.
    SignalPlot live;
    live.resize(1600, 400);
    live.setValueRange(-800, 1600);
    live.setVisibleWindow(0, 5);
    const size_t livePoints = quick ? 200000 : 2000000;
    double paintMs = 0;
    int ticks = 0;
    t0 = Clock::now();
    for (size_t i = 0; i < livePoints; ++i) {
        const double t = i / rate;
        live.appendPoint(t, pairs[2 * (i % n) + 1]);
        if (t > live.visibleEnd())
            live.setVisibleWindow(live.visibleEnd(), 5);
        if (i % 100 == 99 && i % 10000 == 9999) {
            const auto p0 = Clock::now();
            QPainter painter(&image);
            live.render(&painter);
            paintMs += MsSince(p0);
            ++ticks;
        }
    }
    const double totalMs = MsSince(t0) - paintMs;
    std::printf("live append: %.1f ns per point (%zu points, at most %zu kept); paint %.2f ms\n",
                totalMs * 1e6 / livePoints, livePoints, size_t(5 * rate + 2), paintMs / ticks);

    std::fflush(stdout);
    std::printf(ok ? "scroll steps under 30 ms: yes\n" : "scroll steps under 30 ms: NO\n");
    // The quick run shares CI's cores with the tests: it reports, the full run judges.
    return ok || quick ? 0 : 1;
}
