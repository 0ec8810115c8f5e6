// The MIDI send path the heart song and the player run: one short message through
// TMIDI_Resources_Out::send_MIDI_message, on in-memory ports and on a JACK port,
// and the JACK loopback latency from PutShort to arrival (median, worst of 1,000).
#include "midi/JackServer.h"
#include "midi/MSC_Resources.h"
#include "platform/midi/MemoryMidiBackend.h"

#include <rtmidi/RtMidi.h>

#include <thread>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pulvex;
using Clock = std::chrono::steady_clock;

namespace {

double nsPerSend(TMIDI_Resources_Out& res, int port, int count)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        res.send_MIDI_message(port, 0x90, std::uint8_t(i & 0x7F), 100);
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / count;
}

std::atomic<long long> arrivedAt{0};
std::atomic<int> arrivals{0};

void arrived(double, std::vector<unsigned char>*, void*)
{
    arrivedAt = Clock::now().time_since_epoch().count();
    ++arrivals;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int sends = quick ? 20000 : 200000;

    {
        auto ports = std::make_shared<MemoryMidiBackend>();
        MemoryMidiPort p;
        p.caps.productName = "memory";
        ports->addOutput(p);
        SetMidiBackends({ports});
        TMIDI_Resources_Out res;
        std::printf("in memory: %.0f ns per send_MIDI_message (%d sends)\n", nsPerSend(res, 0, sends), sends);
    }

    if (pulvex::test::JackServer::program().isEmpty()) {
        std::printf("JACK: jackd is not installed, skipped\n");
        return 0;
    }
    pulvex::test::JackServer server;
    if (!server.start()) {
        std::printf("JACK: the dummy server did not start\n");
        return 1;
    }
    SetMidiBackends({});
    RtMidiIn sink(RtMidi::UNIX_JACK, "benchsink");
    sink.setCallback(&arrived, nullptr);
    sink.openVirtualPort("in");
    TMIDI_Resources_Out res;
    int port = -1;
    for (int i = 0; i < res.Count(); ++i)
        if (res.Port_Name(i).endsWith(QStringLiteral("benchsink:in")))
            port = i;
    if (port < 0) {
        std::printf("JACK: the loopback port was not found\n");
        return 1;
    }
    // JACK drains what RtMidi queues once per period; keep the queue from overflowing.
    const int jackSends = quick ? 200 : 1000;
    std::printf("JACK: %.0f ns per send_MIDI_message (%d sends)\n", nsPerSend(res, port, jackSends), jackSends);

    const int rounds = quick ? 100 : 1000;
    std::vector<double> latency;
    TMIDI_Device_Output* out = res.OutPort(port);
    for (int i = 0; i < rounds; ++i) {
        const int before = arrivals;
        const auto t0 = Clock::now();
        out->PutShort(0x90, 60, 100);
        while (arrivals == before) {
            if (Clock::now() - t0 > std::chrono::seconds(2)) {
                std::printf("JACK: message %d never arrived\n", i);
                return 1;
            }
            std::this_thread::yield();
        }
        latency.push_back(double(arrivedAt - t0.time_since_epoch().count()) / 1e6);
    }
    std::sort(latency.begin(), latency.end());
    std::printf("JACK loopback latency, PutShort to arrival: median %.2f ms, worst %.2f ms of %d (period 128 frames at 48 kHz = 2.67 ms)\n",
                latency[latency.size() / 2], latency.back(), rounds);
    return 0;
}
