// The event container and its MIDI files at 100,000 events: storing in ascending
// and in random order, writing the file and reading it back (events per second).
#include "midi/MSC_Container.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::unique_ptr<TMIDI_Event>> song(int n, bool shuffled)
{
    std::vector<std::uint32_t> times(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        times[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i / 2 * 3); // a note-on and its note-off
    if (shuffled)
        std::shuffle(times.begin(), times.end(), std::mt19937(7));
    std::vector<std::unique_ptr<TMIDI_Event>> events;
    for (int i = 0; i < n; ++i) {
        const bool on = i % 2 == 0;
        auto e = std::make_unique<TMIDI_Event>(times[static_cast<std::size_t>(i)], 1 + i % 3, on ? 0x90 : 0x80,
                                               40 + i % 40, on ? 100 : 0);
        e->SetPort(1 + i % 3);
        events.push_back(std::move(e));
    }
    return events;
}

double seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void report(const char* what, int n, double s)
{
    std::printf("%-34s %8.3f s  %12.0f events/s\n", what, s, n / s);
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int n = quick ? 20000 : 100000;

    TMIDI_Container ascending;
    auto events = song(n, false);
    auto t0 = Clock::now();
    for (auto& e : events)
        ascending.store_event(std::move(e));
    report("store, ascending order", n, seconds(t0));

    TMIDI_Container random;
    events = song(n, true);
    t0 = Clock::now();
    for (auto& e : events)
        random.store_event(std::move(e));
    report("store, random order", n, seconds(t0));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mid"));
    t0 = Clock::now();
    ascending.SaveToFile(path);
    report("write the file", n, seconds(t0));

    TMIDI_Container back;
    t0 = Clock::now();
    back.LoadFromFile(path);
    report("read the file", n, seconds(t0));
    // With the events come the tempo, the time signature, three track names and four ends of track.
    if (back.Count() != n + 9) {
        std::printf("read %d events, expected %d\n", back.Count(), n + 9);
        return 1;
    }
    return 0;
}
