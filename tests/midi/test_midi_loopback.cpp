// A real MIDI path: our ports through RtMidi on a private dummy JACK server,
// to and from RtMidi virtual ports made by the test.
#include "JackServer.h"
#include "MemoryPortsFixture.h"

#include "midi/MSC_Resources.h"

#include <rtmidi/RtMidi.h>

#include <mutex>

using namespace pulvex;
using namespace pulvex::test;

namespace {

struct Received {
    std::mutex mutex;
    std::vector<Bytes> messages;
    static void callback(double, std::vector<unsigned char>* m, void* data)
    {
        auto* self = static_cast<Received*>(data);
        std::lock_guard lock(self->mutex);
        self->messages.emplace_back(m->begin(), m->end());
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

int portNamed(const TMIDI_Resources& res, const QString& suffix)
{
    for (int p = 0; p < res.Count(); ++p)
        if (res.Port_Name(p).endsWith(suffix))
            return p;
    return -1;
}

} // namespace

TEST(MidiLoopback, ThroughJack)
{
    if (JackServer::program().isEmpty()) {
        if (qgetenv("CI") == "true")
            FAIL() << "jackd is not installed (scripts/setup.sh installs jackd1)";
        GTEST_SKIP() << "jackd is not installed";
    }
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
