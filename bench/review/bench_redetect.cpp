// Re-detection of the R peaks of a 1000 Hz ECG session through the view's
// button handler, with the new RR file written and the session loaded again,
// for both detectors. Full run: 1 hour (limit 1 s, adaptive) and 24 hours;
// --quick: 10 minutes.
#include "review/SyntheticSeance.h"

#include "platform/core/MessageBoxes.h"
#include "review/ECGParameters.h"
#include "review/ModalResults.h"
#include "review/RecalcRR.h"
#include "review/SignalsView.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>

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

// The adaptive run's time in ms, or a negative number when it did not succeed.
double Run(const QString& folder, double seconds)
{
    const QString id = folder + QStringLiteral("/S%1/").arg(int(seconds));
    QDir().mkpath(id);
    const auto beats = reviewtest::MakeBeats(seconds);
    if (!reviewtest::WriteECG(id + "ECG.bfd", seconds, 1000, beats) ||
        !reviewtest::WriteRR(id + "RR.bfd", beats))
        return -1;

    TfmSignalsview view;
    view.SetSessionView(id);
    view.SetSessionID(id);
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    double adaptiveMs = -1;
    for (bool adaptive : {true, false}) {
        boxes.QueueAnswer(mbYes);
        view.ExecDialog = [adaptive](QDialog& d) {
            auto& p = static_cast<TfmECGParameters&>(d);
            (adaptive ? p.sRadioButton1 : p.sRadioButton2)->setChecked(true);
            return int(mrOk);
        };
        const auto t0 = Clock::now();
        btnRecalcRRClick(view);
        const double ms = Ms(Clock::now() - t0);
        const size_t found = view.Model.RRList.size();
        std::printf("%6.0f s at 1000 Hz, %-9s: %8.0f ms, %zu of %zu beats\n", seconds,
                    adaptive ? "adaptive" : "threshold", ms, found, beats.size());
        // No database here: the settings cannot be stored, which only shows a box.
        if (found + 1 < beats.size())
            return -1;
        if (adaptive)
            adaptiveMs = ms;
    }
    view.SetSessionID(QString());
    QDir(id).removeRecursively();
    return adaptiveMs;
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
    const std::vector<double> lengths =
        quick ? std::vector<double>{600} : std::vector<double>{3600, 86400};
    double hourMs = 0;
    for (double seconds : lengths) {
        const double ms = Run(tmp.path(), seconds);
        if (ms < 0) {
            std::fprintf(stderr, "the re-detection of %.0f s failed\n", seconds);
            return 1;
        }
        if (seconds == 3600)
            hourMs = ms;
    }
    if (quick)
        return 0; // shares CI's cores with the tests: it reports, the full run judges
    std::printf("1 hour, adaptive: %.0f ms (limit 1000 ms)\n", hourMs);
    return hourMs < 1000 ? 0 : 1;
}
