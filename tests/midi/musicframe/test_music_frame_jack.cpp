// The heart song through a real MIDI path: a private dummy JACK server, whose
// only MIDI port (the test's) is the last output, where the frame plays.
#include "common/Requirements.h"
#include "midi/JackServer.h"
#include "midi/MemoryPortsFixture.h"

#include "midi/musicframe/MusicFrameUnit.h"

#include <rtmidi/RtMidi.h>


using namespace pulvex;
using namespace pulvex::test;


TEST(MusicFrameJack, SongAtSixFoldSpeedArrivesInOrder)
{
    PULVEX_REQUIRE(!JackServer::program().isEmpty(),
                   "jackd is not installed (scripts/setup.sh installs jackd1)");
    JackServer server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    SetMidiBackends({}); // the default ports again, now through JACK, no synthesizer

    ReceivedMidi received;
    RtMidiIn sink(RtMidi::UNIX_JACK, "heartsong");
    sink.ignoreTypes(false, false, false);
    sink.setCallback(&ReceivedMidi::callback, &received);
    sink.openVirtualPort("sink");
    {
        TfrMusic frame;
        frame.show();
        ASSERT_NE(frame.OutHandle, 0u);
        const std::vector<int> rr = {800, 1000, 600, 700, 900};
        frame.LoadIVG(rr);
        frame.btnPlaySpeedClick();
        frame.btnPlayPauseClick();
        // 4 s of song time at six-fold speed.
        ASSERT_TRUE(PumpUntil([&] { return !frame.Playing; }, 10000));
        std::vector<Bytes> expected = {{0xC0, 48}, {0x80, 0, 0}}; // program, the stop of LoadIVG
        int last = 0;
        for (size_t i = 0; i + 1 < rr.size(); ++i) {
            const int note = NoteForInterval(rr[i]);
            expected.push_back({0x80, uint8_t(last), 0});
            expected.push_back({0x90, uint8_t(note), 102});
            last = note;
        }
        expected.push_back({0x80, uint8_t(last), 0});
        ASSERT_TRUE(PumpUntil([&] { return received.all().size() >= expected.size(); }));
        EXPECT_EQ(received.all(), expected);
    }
    SetMidiBackends({std::make_shared<MemoryMidiBackend>()});
}
