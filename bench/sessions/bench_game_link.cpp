// The game link: Send + Recv in one process, a round trip through the stand-in game
// echoing in another process, and Recv plus the record walk of a full mailbox, which
// the game window's 100 ms tick must take in stride.
//
//     bench_game_link [--quick]
#include "sessions/game/DataExchange.h"
#include "sessions/game/GameMessages.h"
#include "shell/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

double Us(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// The vector is taken by value so that it can be sorted here. The median is the element at size/2,
// the upper middle one for an even count, and the worst is the last after sorting.
void Report(const char* what, std::vector<double> us)
{
    if (us.empty()) {
        std::printf("%-44s no samples\n", what);
        return;
    }
    std::sort(us.begin(), us.end());
    std::printf("%-44s median %9.1f us   worst %9.1f us   (%zu)\n", what, us[us.size() / 2],
                us.back(), us.size());
}

// Removes both kinds of shared object ("mem" and "mut") for both mailboxes, so that the
// per-process namespace leaves nothing behind.
void Unlink()
{
    for (const char* name : {DataFromGameName, DataToGameName})
        for (const char* kind : {"mem", "mut"})
            ::shm_unlink(ipc::SharedObjectName(std::string(kind) + name).c_str());
}

// Writer and reader open the same mailbox in one process. Each sample times one Send followed by
// one Recv of the same RR message.
void InProcess(int n)
{
    TDataExchange writer, reader;
    writer.Open(DataToGameName);
    reader.Open(DataToGameName);
    const QByteArray msg = GameRRMessage(857);
    std::vector<double> us;
    us.reserve(std::size_t(n));
    QByteArray ms;
    for (int i = 0; i < n; ++i) {
        ms.clear();
        const auto t0 = Clock::now();
        writer.Send(msg);
        reader.Recv(ms);
        us.push_back(Us(Clock::now() - t0));
    }
    Report("Send + Recv, one process", us);
}

void FullMailbox(int rounds)
{
    TDataExchange writer, reader;
    writer.Open(DataToGameName);
    reader.Open(DataToGameName);
    const QByteArray msg = GameRRMessage(857);
    std::vector<double> us;
    qsizetype records = 0;
    for (int r = 0; r < rounds; ++r) {
        // Each round starts from an empty mailbox, so the fill loop below can reach the same last
        // record every time.
        reader.Clear();
        // Fills the area up to the last record that fits.
        const std::uint32_t per = std::uint32_t(msg.size()) + 5;
        for (std::uint32_t used = 0; used + per <= writer.BufSize(); used += per)
            writer.Send(msg);
        // Only Recv and the record walk are timed; the filling above is not.
        const auto t0 = Clock::now();
        QByteArray ms;
        reader.Recv(ms);
        records = 0;
        for (QByteArrayView record : SplitMailboxRecords(ms))
            records += ParseGameMessage(record).size();
        us.push_back(Us(Clock::now() - t0));
    }
    char what[80];
    std::snprintf(what, sizeof what, "Recv + walk of a full 2 MiB (%lld lines)",
                  static_cast<long long>(records));
    Report(what, us);
}

void RoundTrip(int n)
{
    // Without the built game the round trip is reported as skipped, and the other measurements
    // still run.
    const QString game = QStringLiteral(PULVEX_APP_DIR "/GAMES/Velorun/Rundale");
    if (!QFile::exists(game)) {
        std::printf("round trip: %s not built\n", qPrintable(game));
        return;
    }
    QTemporaryDir tmp;
    QFile script(tmp.filePath("echo.txt"));
    script.open(QIODevice::WriteOnly);
    script.write("echo\nsleep 600000\n");
    script.close();
    ::setenv("RUNDALE_SCRIPT", QFile::encodeName(script.fileName()).constData(), 1);
    TDataExchange toGame, fromGame;
    toGame.Open(DataToGameName);
    fromGame.Open(DataFromGameName);
    ProcessInfo info;
    if (!RunProgram(game, QString(), info)) {
        std::printf("round trip: the game did not start\n");
        return;
    }
    // The game's "LOAD;" says it is listening.
    QByteArray ms;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Waits up to 10 s, polling every millisecond, for the game's first message.
    while (!fromGame.Recv(ms) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Its script's first step (echo) runs at its first poll, a few ms later.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<double> us;
    const QByteArray msg = GameRRMessage(857);
    for (int i = 0; i < n; ++i) {
        ms.clear();
        const auto t0 = Clock::now();
        toGame.Send(msg);
        const auto stop = t0 + std::chrono::seconds(2);
        // Each reply is awaited for up to 2 s. A reply that does not arrive is left out of the
        // samples, so Report may see fewer than n.
        while (!fromGame.Recv(ms) && Clock::now() < stop)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (!ms.isEmpty())
            us.push_back(Us(Clock::now() - t0));
    }
    Report("round trip through the game (5 ms poll)", us);
    // The exit message lets the game end, and waitpid reaps it before the script variable is
    // removed.
    toGame.Send(GameExitMessage());
    ::waitpid(info.pid, nullptr, 0);
    ::unsetenv("RUNDALE_SCRIPT");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // The per-process name goes into BFB_NAMESPACE before any mailbox is opened.
    const std::string space = "pulvexbench-" + std::to_string(::getpid());
    ::setenv("BFB_NAMESPACE", space.c_str(), 1);
    InProcess(quick ? 20000 : 200000);
    FullMailbox(quick ? 5 : 30);
    RoundTrip(quick ? 50 : 500);
    // Runs after all three measurements, which open both mailboxes' shared objects.
    Unlink();
    return 0;
}
