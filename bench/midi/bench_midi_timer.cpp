// Our periodic timer's lateness and drift at the player's periods, and the CPU
// time its thread spends a second while a dense song plays on in-memory ports.
// Reports only; timing never fails a run.
#include "midi/MSC_Player.h"
#include "platform/midi/MemoryMidiBackend.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <time.h>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

void lateness(unsigned interval, int seconds)
{
    THiResTimer timer;
    std::vector<Clock::time_point> stamps;
    stamps.reserve(static_cast<std::size_t>(seconds) * 1000 / interval + 100);
    std::mutex m;
    timer.SetOnTimer([&](THiResTimer*) {
        const auto now = Clock::now();
        std::lock_guard lock(m);
        stamps.push_back(now);
    });
    timer.SetInterval(interval);
    const auto start = Clock::now();
    timer.SetEnabled(true);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    timer.SetEnabled(false);
    std::vector<double> late;
    {
        std::lock_guard lock(m);
        for (std::size_t k = 0; k < stamps.size(); ++k) {
            const auto due = start + std::chrono::milliseconds(interval * (k + 1));
            late.push_back(std::chrono::duration<double, std::milli>(stamps[k] - due).count());
        }
    }
    std::sort(late.begin(), late.end());
    auto pct = [&](double p) { return late.empty() ? 0.0 : late[std::size_t(p * double(late.size() - 1))]; };
    std::printf("timer %2u ms over %d s: %zu ticks (expected %u); lateness median %.3f ms, p99 %.3f ms, worst %.3f ms\n",
                interval, seconds, late.size(), unsigned(seconds * 1000 / interval), pct(0.5), pct(0.99),
                late.empty() ? 0.0 : late.back());
}

void player_cpu(int seconds)
{
    auto ports = std::make_shared<MemoryMidiBackend>();
    MemoryMidiPort port;
    port.caps.productName = "Synth";
    port.caps.technology = MidiTechSynth;
    ports->addOutput(port);
    SetMidiBackends({ports});
    {
        TMIDI_Resources_Out res;
        TMIDI_Container song;
        // Eight notes starting and eight ending in every unit, on four channels.
        const int units = seconds * 1000 / 64 + 16;
        for (int u = 0; u < units; ++u)
            for (int n = 0; n < 8; ++n) {
                song.store_event(std::make_unique<TMIDI_Event>(u, 1 + n % 4, 0x90, 48 + n, 90));
                song.store_event(std::make_unique<TMIDI_Event>(u + 1, 1 + n % 4, 0x80, 48 + n, 0));
            }
        song.set_max_time_to_container();
        TMIDI_Player player;
        player.SetMIDI_Container(&song);
        player.SetMIDI_Res_Out(&res);
        std::atomic<double> cpu{0};
        player.SetOnTimeChange([&](void*, int, int) {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            cpu = double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
        });
        player.play_start();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        player.play_stop();
        std::printf("player, %d events in %d s: timer thread CPU %.3f ms a second of playing, %zu messages sent\n",
                    song.Count(), seconds, cpu.load() * 1000.0 / seconds, ports->sent("Synth").size());
    }
    ports->clearSent();
    SetMidiBackends({std::make_shared<MemoryMidiBackend>()});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int seconds = quick ? 2 : 10;
    lateness(16, seconds);
    lateness(5, seconds);
    player_cpu(seconds);
    return 0;
}
