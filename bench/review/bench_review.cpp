// Opening 1000 Hz seances in the results view (load, analysis and first
// paint), then scroll steps of the signal chart at several window widths.
// Full run: 1 hour and 24 hours; --quick: 10 minutes.
#include "review/SyntheticSeance.h"

#include "plots/SignalPlot.h"
#include "review/SignalsView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void Paint(QWidget* w, QImage& image)
{
    QPainter p(&image);
    w->render(&p);
}

bool Run(const QString& folder, double seconds, double& worstStep)
{
    const QString id = folder + QStringLiteral("/S%1/").arg(int(seconds));
    QDir().mkpath(id);
    const auto beats = reviewtest::MakeBeats(seconds);
    // "Ivanova" puts the records at an odd offset: the slower, copying case.
    const auto w0 = Clock::now();
    if (!reviewtest::WriteECG(id + "ECG.bfd", seconds, 1000, beats, "Ivanova") ||
        !reviewtest::WriteRR(id + "RR.bfd", beats, "Ivanova"))
        return false;
    const double writeMs = Ms(Clock::now() - w0);

    TfmSignalsview view;
    view.resize(1400, 860);
    view.show();
    QApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);

    const auto t0 = Clock::now();
    view.SetSessionView(id);
    view.SetSessionID(id);
    const auto t1 = Clock::now();
    Paint(&view, image);
    const auto t2 = Clock::now();
    std::printf("%6.0f s seance (%zu records, %zu beats; written in %.0f ms): load %.0f ms, "
                "first paint %.0f ms, open total %.0f ms\n",
                seconds, view.Model.SignalCount(), view.Model.RRList.size(), writeMs, Ms(t1 - t0),
                Ms(t2 - t1), Ms(t2 - t0));

    QImage chartImage(view.Chart1->size(), QImage::Format_ARGB32_Premultiplied);
    // Window widths: the default 10 s, then zoomed out to about 20 minutes.
    for (int zoom = 0; zoom <= 7; zoom += 7) {
        for (int i = 0; i < zoom; ++i)
            view.SBXZoomOutClick();
        const int steps = 40;
        double worst = 0, total = 0;
        for (int i = 0; i < steps; ++i) {
            const auto s0 = Clock::now();
            view.ScrollBar1->triggerAction(i % 4 == 3 ? QAbstractSlider::SliderSingleStepAdd
                                                      : QAbstractSlider::SliderPageStepAdd);
            Paint(view.Chart1, chartImage);
            const double ms = Ms(Clock::now() - s0);
            worst = std::max(worst, ms);
            total += ms;
        }
        // A jump to the middle, as a click on the intervalogram does.
        const auto j0 = Clock::now();
        view.ScrollBar1->setValue(view.ScrollBar1->maximum() / 2);
        Paint(view.Chart1, chartImage);
        const double jump = Ms(Clock::now() - j0);
        worst = std::max(worst, jump);
        std::printf(
            "        window %5.0f s: scroll step mean %.2f ms, worst %.2f ms, jump %.2f ms\n",
            view.Chart1->visibleWidth(), total / steps, worst, jump);
        worstStep = std::max(worstStep, worst);
    }
    view.SetSessionID(QString());
    QFile::remove(id + "ECG.bfd");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    double worst = 0;
    const std::vector<double> lengths =
        quick ? std::vector<double>{600} : std::vector<double>{3600, 86400};
    for (double seconds : lengths)
        if (!Run(tmp.path(), seconds, worst)) {
            std::fprintf(stderr, "cannot write the seance files\n");
            return 1;
        }
    std::printf("worst scroll step %.2f ms (limit 30 ms)\n", worst);
    // The quick run shares CI's cores with the tests: it reports, the full run judges.
    return worst < 30 || quick ? 0 : 1;
}
