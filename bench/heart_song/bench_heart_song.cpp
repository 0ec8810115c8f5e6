// The heart-song frame's paths a user waits on: a new song with its first page
// (1-hour and 24-hour seances), the staff redrawn on a resize or tab switch,
// one playback step (at six-fold speed there are 5 ms for it) and the two
// exports, of a 1-hour song and as they grow to a day.
#include "midi/musicframe/MusicFrameUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pulvex;

namespace {

std::vector<int> Hours(int hours)
{
    std::vector<int> rr;
    for (int t = 0, i = 0; t < hours * 3600000; ++i) {
        rr.push_back(700 + (i * 37) % 250);
        t += rr.back();
    }
    return rr;
}

} // namespace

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
        const std::vector<int> rr = Hours(hours);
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

    // Playback steps past the first 5 s: the follow view and the ruler knob.
    for (const int hours : {1, 24}) {
        frame.LoadIVG(Hours(hours));
        frame.btnPlayPauseClick();
        const int warm = 5000 / kPlayStepMs;
        for (int i = 0; i < warm; ++i)
            frame.TimerMidiTimer();
        const int steps = quick ? 300 : 3000;
        std::vector<double> times;
        timer.start();
        for (int i = 0; i < steps; ++i) {
            QElapsedTimer one;
            one.start();
            frame.TimerMidiTimer();
            times.push_back(double(one.nsecsElapsed()) / 1e6);
        }
        const double mean = double(timer.nsecsElapsed()) / 1e6 / steps;
        // The 99th percentile: a shared machine's odd stall is not the step's.
        std::sort(times.begin(), times.end());
        std::printf("Playback step, %d px staff, %d h song: %.3f ms (99th percentile %.3f ms)\n",
                    frame.iNoteStan_KIG->width(), hours, mean, times[size_t(steps * 99 / 100)]);
        frame.btnStopClick();
    }
    const std::vector<int> hour = Hours(1);
    frame.LoadIVG(hour);

    QTemporaryDir dir;
    frame.AskSaveFileName = [&](const QString& filter, const QString&) {
        return dir.filePath(filter.endsWith(QLatin1String("midi")) ? "song.midi" : "notes.rtf");
    };
    timer.start();
    for (int r = 0; r < rounds; ++r)
        frame.btnSave2MidiClick();
    std::printf("MIDI file, 1 h song (%zu beats): %.2f ms\n", hour.size(),
                double(timer.nsecsElapsed()) / 1e6 / rounds);
    const int notesRounds = quick ? 1 : 3;
    timer.start();
    for (int r = 0; r < notesRounds; ++r)
        frame.NotesPictures();
    std::printf("Notes pages drawn, 1 h song: %.0f ms\n",
                double(timer.nsecsElapsed()) / 1e6 / notesRounds);
    timer.start();
    for (int r = 0; r < notesRounds; ++r)
        frame.btnSaveNotesClick();
    std::printf("Notes document, 1 h song (%d pages): %.0f ms\n", int(frame.NotesPictures().size()),
                double(timer.nsecsElapsed()) / 1e6 / notesRounds);
    // How the exports grow with the song, up to a day.
    for (const int hours : quick ? std::vector<int>{4} : std::vector<int>{4, 24}) {
        frame.LoadIVG(Hours(hours));
        timer.start();
        frame.btnSave2MidiClick();
        const double midi = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        frame.btnSaveNotesClick();
        std::printf("%d h song: MIDI file %.1f ms, notes document %.0f ms (%lld bytes)\n", hours,
                    midi, double(timer.nsecsElapsed()) / 1e6,
                    static_cast<long long>(QFileInfo(dir.filePath("notes.rtf")).size()));
    }
    return 0;
}
