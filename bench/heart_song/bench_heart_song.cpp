// The heart-song frame's paths a user waits on: a new song with its first page
// (1-hour and 24-hour seances) and the staff redrawn on a resize or tab switch.
#include "midi/musicframe/MusicFrameUnit.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pulvex;

int main(int argc, char** argv)
{
    setenv("PULVEX_MIDI_SYNTH", "off", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 3 : 20;

    TfrMusic frame;
    frame.resize(1600, 700);
    frame.show();
    app.processEvents();

    for (int hours : {1, 24}) {
        std::vector<int> rr;
        for (int t = 0, i = 0; t < hours * 3600000; ++i) {
            rr.push_back(700 + (i * 37) % 250);
            t += rr.back();
        }
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < rounds; ++r)
            frame.LoadIVG(rr);
        std::printf("LoadIVG, %d h (%zu beats): %.2f ms\n", hours, rr.size(),
                    double(timer.nsecsElapsed()) / 1e6 / rounds);
    }
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        frame.FrameResize();
    std::printf("FrameResize, %d px staff, 24 h song: %.2f ms\n", frame.width(),
                double(timer.nsecsElapsed()) / 1e6 / rounds);
    return 0;
}
