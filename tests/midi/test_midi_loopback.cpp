// A real MIDI path: our ports through RtMidi on a private dummy JACK server,
// to and from RtMidi virtual ports made by the test.
#include "JackServer.h"
#include "MemoryPortsFixture.h"
#include "common/Requirements.h"

#include "midi/MSC_Resources.h"
#include "midi/MSC_Sequencer.h"

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <mutex>

using namespace pulvex;
using namespace pulvex::test;

namespace {

using Received = ReceivedMidi;

int portNamed(const TMIDI_Resources& res, const QString& suffix)
{
    for (int p = 0; p < res.Count(); ++p)
        if (res.Port_Name(p).endsWith(suffix))
            return p;
    return -1;
}

} // namespace

#define REQUIRE_JACKD()                                                                            \
    PULVEX_REQUIRE(!JackServer::program().isEmpty(),                                               \
                   "jackd is not installed (scripts/setup.sh installs jackd1)")

TEST(MidiLoopback, ThroughJack)
{
    REQUIRE_JACKD();
    JackServer server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    SetMidiBackends({}); // the default ports again, now through JACK

    Received received;
    RtMidiIn sink(RtMidi::UNIX_JACK, "looptest");
    sink.ignoreTypes(false, false, false);
    sink.setCallback(&Received::callback, &received);
    sink.openVirtualPort("sink");
    RtMidiOut source(RtMidi::UNIX_JACK, "loopsrc");
    source.openVirtualPort("source");

    const std::vector<Bytes> expected = {
        {0xC0, 5}, {0x90, 60, 100}, {0x80, 60, 0}, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}};
    {
        TMIDI_Resources_Out res;
        const int p = portNamed(res, "looptest:sink");
        ASSERT_GE(p, 0) << res.MIDI_Ports.join(", ").toStdString();
        ASSERT_TRUE(res.Is_Open(p));
        res.send_MIDI_message(p, 0xC0, 5, 0);
        res.send_MIDI_message(p, 0x90, 60, 100);
        res.send_MIDI_message(p, 0x80, 60, 0);
        const Bytes& sysex = expected[3];
        res.OutPort(p)->PutLong(sysex.data(), std::uint32_t(sysex.size()));
        ASSERT_TRUE(PumpUntil([&] { return received.count() >= expected.size(); }));
        std::lock_guard lock(received.mutex);
        EXPECT_EQ(received.messages, expected);
    }

    TMIDI_Device_Input in;
    int fromPort = -1;
    for (int id = 0; id < in.NumDevs(); ++id) {
        in.SetDeviceID(id);
        if (in.ProductName().endsWith(QStringLiteral("loopsrc:source")))
            fromPort = id;
    }
    ASSERT_GE(fromPort, 0);
    in.SetDeviceID(fromPort);
    std::vector<Bytes> got;
    in.SetOnMidiInput([&](QObject*) {
        while (auto e = in.GetMidiEvent()) {
            if (e->SysexLength() > 0)
                got.emplace_back(e->Sysex.begin(), e->Sysex.end());
            else if (e->Size() == 2)
                got.push_back({e->MIDI_Message(), e->Data_Byte_1()});
            else
                got.push_back({e->MIDI_Message(), e->Data_Byte_1(), e->Data_Byte_2()});
        }
    });
    ASSERT_TRUE(in.Open());
    in.Start();
    // JACK connects ports asynchronously; nothing may be sent before ours is joined.
    QThread::msleep(100);
    for (const Bytes& m : expected)
        source.sendMessage(m.data(), m.size());
    ASSERT_TRUE(PumpUntil([&] { return got.size() >= expected.size(); }));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(in.Close());
}

// A short song played by the sequencer on its timer arrives whole, in order,
// and spread over about the song's length.
TEST(MidiLoopback, SequencerPlaysThroughJack)
{
    REQUIRE_JACKD();
    JackServer server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    SetMidiBackends({});

    Received received;
    RtMidiIn sink(RtMidi::UNIX_JACK, "seqtest");
    sink.setCallback(&Received::callback, &received);
    sink.openVirtualPort("sink");

    TMIDI_Sequencer seq;
    const int p = portNamed(*seq.MIDI_Res_Out(), QStringLiteral("seqtest:sink"));
    ASSERT_GE(p, 0) << seq.MIDI_Res_Out()->MIDI_Ports.join(", ").toStdString();
    ASSERT_TRUE(seq.MIDI_Res_Out()->Is_Open(p));
    for (int q = 0; q < seq.Port_Out_Count(); ++q)
        if (q != p)
            seq.MIDI_Res_Out()->port_disable(q);
    std::vector<Bytes> expected;
    const int lastUnit = 6;
    for (int u = 0; u <= lastUnit; u += 2) {
        const std::uint8_t note = std::uint8_t(60 + u);
        auto on = std::make_unique<TMIDI_Event>(u, 1, 0x90, note, 100);
        auto off = std::make_unique<TMIDI_Event>(u + 1, 1, 0x80, note, 0);
        on->SetPort(p);
        off->SetPort(p);
        seq.append_event(std::move(on));
        seq.append_event(std::move(off));
        expected.push_back({0x90, note, 100});
        expected.push_back({0x80, note, 0});
    }
    seq.SetMax_Time(lastUnit + 1);
    const auto start = std::chrono::steady_clock::now();
    seq.SetStatus(seq_Play);
    ASSERT_TRUE(PumpUntil([&] { return !seq.MIDI_Player()->is_playing(); }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return received.count() >= expected.size(); }));
    seq.SetStatus(seq_Stop);
    std::lock_guard lock(received.mutex);
    const std::vector<Bytes> song(received.messages.begin(),
                                  received.messages.begin() + long(expected.size()));
    EXPECT_EQ(song, expected);
    // The last note-on is at unit 6, and a unit lasts 64 ms at the default tempo.
    // The timer's ticks are never early but may be late on a busy machine: only
    // the lower bound is a fact (a unit is played at its end); how late the song
    // may come is the pump's hang guard above.
    const double lastOnMs =
        std::chrono::duration<double, std::milli>(received.when[expected.size() - 2] - start)
            .count();
    EXPECT_GE(lastOnMs, (lastUnit + 1) * 64.0);
}

// The machine's own ports (the ALSA sequencer where there is one, and the
// built-in synthesizer last): the sequencer is created and plays a file on its timer.
TEST(MidiOnThisMachine, SequencerPlaysAFileOnTheBuiltInSynthesizer)
{
    qunsetenv("PULVEX_MIDI_API");
    qunsetenv("PULVEX_MIDI_SYNTH");
    SetMidiBackends({});
    QString error;
    {
        TMIDI_Sequencer seq;
        seq.MIDI_Player()->SetOnError([&](const QString& message) { error = message; });
        ASSERT_GE(seq.Port_Out_Count(), 1);
        const int synth = seq.Port_Out_Count() - 1;
        EXPECT_EQ(seq.MIDI_Res_Out()->Port_Name(synth), QStringLiteral("General MIDI Synthesizer"));
        EXPECT_TRUE(seq.MIDI_Res_Out()->Is_Open(synth));
        // Only the synthesizer plays: a real port of the machine stays quiet.
        for (int p = 0; p < synth; ++p)
            seq.MIDI_Res_Out()->port_disable(p);
        seq.LoadFromFile(QStringLiteral(PULVEX_SOURCE_DIR "/tests/midi/fixtures/player_song.mid"));
        seq.SetMax_Time(seq.MIDI_Container()->set_max_time_to_container());
        seq.SetStatus(seq_Play);
        PumpUntil([&] { return seq.MIDI_Player()->MIDI_Ticks() >= 40; }, 3000);
        EXPECT_GE(seq.MIDI_Player()->MIDI_Ticks(), 40);
        EXPECT_TRUE(seq.MIDI_Player()->is_playing());
        seq.SetStatus(seq_Stop);
        Pump();
    }
    EXPECT_EQ(error, QString());
    EXPECT_EQ(MidiOpenHandleCount(), 0);
}
