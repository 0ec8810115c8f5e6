// The event container and its MIDI files at 100,000 events: storing in ascending
// and in random order, writing the file and reading it back (events per second);
// then events that share one time, stored (10,000 and 40,000: the cost should grow
// with the count, not its square) and read from files that hold nothing else.
#include "midi/MSC_Container.h"
#include "platform/core/DataFiles.h"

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

std::vector<std::unique_ptr<TMIDI_Event>> sameTime(int n)
{
    std::vector<std::unique_ptr<TMIDI_Event>> events;
    for (int i = 0; i < n; ++i)
        events.push_back(std::make_unique<TMIDI_Event>(0, 1, 0xB0, 7, i % 128));
    return events;
}

QByteArray be(std::uint32_t v, int bytes)
{
    QByteArray b;
    for (int k = bytes - 1; k >= 0; --k)
        b.append(char((v >> (8 * k)) & 0xFF));
    return b;
}

QByteArray header(int tracks)
{
    return "MThd" + be(6, 4) + be(1, 2) + be(std::uint32_t(tracks), 2) + be(96, 2);
}

QByteArray track(const QByteArray& events)
{
    const QByteArray body = events + QByteArray("\x00\xFF\x2F\x00", 4);
    return "MTrk" + be(std::uint32_t(body.size()), 4) + body;
}

// One track of n controller changes at time 0, in running status (3 bytes each).
QByteArray sameTimeControllers(int n)
{
    QByteArray events("\x00\xB0\x07\x40", 4);
    for (int i = 1; i < n; ++i)
        events.append(QByteArray("\x00\x07\x40", 3));
    return header(1) + track(events);
}

// n tracks that hold only their end (all at time 0).
QByteArray emptyTracks(int n)
{
    QByteArray file = header(n);
    const QByteArray one = track(QByteArray());
    for (int i = 0; i < n; ++i)
        file.append(one);
    return file;
}

bool readRow(const char* what, const QString& path, const QByteArray& bytes, int expected)
{
    if (!WriteWholeFile(path, bytes)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return false;
    }
    TMIDI_Container c;
    const auto t0 = Clock::now();
    c.LoadFromFile(path);
    report(what, c.Count(), seconds(t0));
    if (c.Count() != expected) {
        std::printf("read %d events, expected %d\n", c.Count(), expected);
        return false;
    }
    return true;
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

    for (int count : {10000, 40000}) {
        TMIDI_Container same;
        events = sameTime(count);
        t0 = Clock::now();
        for (auto& e : events)
            same.store_event(std::move(e));
        const std::string what = "store, " + std::to_string(count) + " at one time";
        report(what.c_str(), count, seconds(t0));
    }
    if (!readRow("read 40,001 controllers at one time", dir.filePath(QStringLiteral("same.mid")),
                 sameTimeControllers(40001), 40002) ||
        !readRow("read 65,535 empty tracks", dir.filePath(QStringLiteral("empty.mid")),
                 emptyTracks(65535), 65535))
        return 1;
    return 0;
}
