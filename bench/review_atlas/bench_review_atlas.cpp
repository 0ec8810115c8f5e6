// The atlas as the program runs it on the shipped pictures: one paint of the
// picture box at 1000 x 1000 (ten a second while the tab shows; the first paint
// at a new size scales the pictures, the others only blend), and the rebuild a
// zone check-box click makes with its repaint, with every zone ticked. Medians of repeats. The
// full run exits 1 when a paint takes 5 ms or more or a rebuild 30 ms or more;
// --quick (CTest) reports only.
#include "review/atlas/AtlasDisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

template <typename F> double MedianMs(int repeats, F&& f)
{
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    TAtlasDisplay atlas;
    atlas.LoadConfig(QStringLiteral(PULVEX_APP_DIR "/Atlas/"));
    atlas.Meridians = {5, 50, 90, 5, 50, 90, 10, 80, 9, 30, 85, 2};
    for (int i = 0; i < kAtlasZoneCount - 1; ++i)
        atlas.sAtlasCheckBox[size_t(i)]->setChecked(true);
    atlas.AtlasSetParams(QStringLiteral("M"), QStringLiteral("40"));
    if (atlas.AtlasPic1.isNull()) {
        std::fprintf(stderr, "no atlas pictures in %s/Atlas/\n", PULVEX_APP_DIR);
        return 1;
    }
    atlas.pbAtlas->resize(1000, 1000);
    QPixmap target(1000, 1000);
    atlas.AtlasAlpha = 55;

    const double firstPaint = MedianMs(quick ? 3 : 11, [&] {
        atlas.pbAtlas->PicturesChanged();
        atlas.pbAtlas->render(&target);
    });
    const double paint = MedianMs(quick ? 11 : 101, [&] {
        atlas.AtlasTimerTimer();
        atlas.pbAtlas->render(&target);
    });
    QCheckBox* last = atlas.sAtlasCheckBox.back();
    const double rebuild = MedianMs(quick ? 11 : 51, [&] {
        last->click();                  // ticks and unticks zone 12 by turns
        atlas.pbAtlas->render(&target); // the repaint it asks for scales anew
    });
    // The first rebuild after start-up also decodes the set's pictures.
    const double cold = MedianMs(quick ? 3 : 11, [&] {
        atlas.LoadConfig(QStringLiteral(PULVEX_APP_DIR "/Atlas/"));
        last->click();
        atlas.pbAtlas->render(&target);
    });
    std::printf("atlas paint 1000x1000: %.2f ms (after a rebuild or resize: %.2f ms); "
                "rebuild and repaint after a check-box click: %.2f ms (pictures not yet decoded: "
                "%.2f ms)\n",
                paint, firstPaint, rebuild, cold);
    if (!quick && (paint >= 5 || rebuild >= 30)) {
        std::printf("FAIL: limits 5 ms per paint, 30 ms per rebuild\n");
        return 1;
    }
    return 0;
}
