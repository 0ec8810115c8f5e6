/*
 * Checks TMIDI_Resources_Out and TMIDI_Resources_In over the in-memory backend. Ports are
 * registered first and Refresh makes them visible; a resources object built afterwards opens each
 * port when it is constructed. The cases follow a port from opening, or a refused opening, through
 * per-channel capabilities, the chosen thru port and default port, and range checks with their
 * exact messages. They then cover notes-off bursts, backup and restore, and sync messages. The
 * input side is checked to open its ports and to drain what arrives until a handler is set.
 */
#include "MemoryPortsFixture.h"

#include "midi/MSC_Resources.h"

#include <functional>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// A port whose opening is refused with MidiErrAllocated. The resources are expected to keep it
// listed but closed, with its channels disabled.
MemoryMidiPort failing(const std::string& name, int technology = MidiTechPort)
{
    MemoryMidiPort p = MemPort(name, technology);
    p.openResult = MidiErrAllocated;
    return p;
}

using MidiResources = MemoryPortsFixture;

} // namespace

TEST_F(MidiResources, NoPorts)
{
    TMIDI_Resources_Out res;
    EXPECT_EQ(res.Count(), 0);
    // With zero ports both the thru index and the default are -1.
    EXPECT_EQ(res.MIDI_Thru(), -1);
    EXPECT_EQ(res.find_likely_default(), -1);
    EXPECT_EQ(res.get_MIDI_thru_port(), nullptr);
    // notes_off over no ports does nothing and raises nothing.
    res.notes_off();
    EXPECT_FALSE(res.MIDI_Thru_Open());
    // The failed range check reads [0..-1] and leaves synchronization off.
    EXPECT_EQ(Raised([&] { res.synchronize(true); }), "port (-1) out of range [0..-1]");
    EXPECT_FALSE(res.synchronization);
    EXPECT_EQ(res.Channel_Ports(1), "");
}

TEST_F(MidiResources, CreationOpensEveryPortAndChoosesTheThruPort)
{
    ports->addOutput(MemPort("Synth", MidiTechSynth));
    ports->addOutput(failing("Busy"));
    ports->addOutput(MemPort("Cable", MidiTechPort));
    ports->addOutput(MemPort("Last synth", MidiTechSynth));
    Refresh();
    TMIDI_Resources_Out res;
    ASSERT_EQ(res.Count(), 4);
    EXPECT_EQ(res.MIDI_Ports, QStringList({"Synth", "Busy", "Cable", "Last synth"}));
    // Synth and Last synth are synths and Busy is refused, leaving Cable at index 2.
    EXPECT_EQ(res.MIDI_Thru(), 2);
    EXPECT_EQ(res.find_likely_default(), 0);
    EXPECT_TRUE(res.Is_Open(0));
    EXPECT_FALSE(res.Is_Open(1));
    // The refused port is closed with its channels disabled, while the open port's channels play.
    EXPECT_EQ(res.Port_Status(1), mosClosed);
    EXPECT_EQ(res.Cap(1, 16), pcDisabled);
    EXPECT_EQ(res.Cap(0, 16), pcPlay);
    EXPECT_EQ(res.Technology(3), opt_Synth);
    EXPECT_EQ(res.Voices(0), 0);
    EXPECT_EQ(res.Support(0), 0u);
    EXPECT_EQ(res.Driver_Version_2(0), res.Driver_Version(0));
    // The last opening that worked was the last port's.
    EXPECT_EQ(Last_MIDI_Out_Handle, res.OutPort(3)->MIDIHandle());

    // Ports where the channel plays, slash-joined in index order; Busy is absent while disabled.
    EXPECT_EQ(res.Channel_Ports(1), "Synth/Cable/Last synth");
    res.port_play(1);
    // port_play re-enables even the refused port's channels.
    EXPECT_EQ(res.Channel_Ports(1), "Synth/Busy/Cable/Last synth");
    res.port_disable(0);
    res.port_mute(2);
    res.port_disable(3);
    // Disabled and muted ports both drop out of the list.
    EXPECT_EQ(res.Channel_Ports(1), "Busy");
    res.port_disable(1);
    // With no port left playing the list is an empty string.
    EXPECT_EQ(res.Channel_Ports(5), "");
}

TEST_F(MidiResources, SecondPortAMidiPort)
{
    ports->addOutput(MemPort("Synth", MidiTechSynth));
    ports->addOutput(MemPort("Cable", MidiTechPort));
    Refresh();
    TMIDI_Resources_Out res;
    EXPECT_EQ(res.MIDI_Thru(), 1);
    EXPECT_EQ(res.find_likely_default(), 0);
}

TEST_F(MidiResources, IndexAndChannelChecks)
{
    for (auto* n : {"A", "B", "C"})
        ports->addOutput(MemPort(n));
    Refresh();
    TMIDI_Resources_Out res;
    // Out-of-range indices give false here instead of the range error the other calls raise.
    EXPECT_FALSE(res.Is_Open(-1));
    EXPECT_FALSE(res.Is_Open(3));
    struct Row { std::function<void()> call; const char* text; };
    const Row rows[] = {
        {[&] { res.Port_Name(-1); }, "port (-1) out of range [0..2]"},
        {[&] { res.Port_Name(3); }, "port (3) out of range [0..2]"},
        {[&] { res.SetMIDI_Thru(7); }, "port (7) out of range [0..2]"},
        {[&] { res.Cap(0, 0); }, "channel (0) out of range [1..16]"},
        {[&] { res.SetCap(0, 17, pcPlay); }, "channel (17) out of range [1..16]"},
        {[&] { res.Channel_Ports(17); }, "channel (17) out of range [1..16]"},
        {[&] { res.Open(5); }, "port (5) out of range [0..2]"},
        {[&] { res.port_exclusive_play(-3); }, "port (-3) out of range [0..2]"},
        {[&] { res.send_MIDI_message(9, 0x90, 1, 1); }, "port (9) out of range [0..2]"},
        {[&] {
             // Port 1 is closed first, so the direct send finds no device.
             res.Close(1);
             res.send_MIDI_message_to_port(1, 0x90, 60, 1);
         },
         "TMIDI_Resources_Out.send_MIDI_message_to_port: device not allocated: 1"},
        {[&] { res.restore_and_open(); }, "restore_and_open: Count of ports seems to have changed since backup"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Raised(r.call), QString::fromUtf8(r.text));
    // Capabilities are per channel: muting channel 16 leaves channel 15 playing.
    res.SetCap(0, 16, pcMute);
    EXPECT_EQ(res.Cap(0, 16), pcMute);
    EXPECT_EQ(res.Cap(0, 15), pcPlay);
}

TEST_F(MidiResources, ExclusivePlayAndMutedChannels)
{
    for (auto* n : {"A", "B", "C"})
        ports->addOutput(MemPort(n));
    Refresh();
    TMIDI_Resources_Out res;
    res.port_disable(2);
    res.SetCap(1, 3, pcDisabled);
    // Exclusive play on a disabled port is refused with false and changes nothing; A's channel 1
    // still plays.
    EXPECT_FALSE(res.port_exclusive_play(2));
    EXPECT_EQ(res.Cap(0, 1), pcPlay);
    // On success the other open port is muted and the chosen one plays. Channels already disabled
    // stay disabled, on it and on others.
    EXPECT_TRUE(res.port_exclusive_play(1));
    EXPECT_EQ(res.Cap(0, 1), pcMute);
    EXPECT_EQ(res.Cap(1, 1), pcPlay);
    EXPECT_EQ(res.Cap(1, 3), pcDisabled);
    EXPECT_EQ(res.Cap(2, 1), pcDisabled);

    res.send_MIDI_message(0, 0x90, 60, 100); // muted: nothing, no error
    res.send_MIDI_message(1, 0x92, 61, 100); // channel 3 disabled on B
    res.send_MIDI_message(1, 0x90, 62, 100);
    TMIDI_Event e(0, 1, 0x80, 62, 0);
    e.SetPort(1);
    res.send_MIDI_message(e);
    res.send_MIDI_message_to_port(0, TMIDI_Event(0, 1, 0xC0, 5, 0)); // capabilities not consulted
    // Only the direct send reached A; B got the two messages for its playing channel 1.
    EXPECT_EQ(ports->sent("A"), (std::vector<Bytes>{{0xC0, 5}}));
    EXPECT_EQ(ports->sent("B"), (std::vector<Bytes>{{0x90, 62, 100}, {0x80, 62, 0}}));
    EXPECT_TRUE(ports->sent("C").empty());
}

TEST_F(MidiResources, NotesOffWithAPortFailingHalfWay)
{
    ports->addOutput(MemPort("A"));
    MemoryMidiPort half = MemPort("B");
    half.sendResult = MidiErrNotReady;
    // B accepts five sends and then fails. The burst still goes on to C, and the closed port gets
    // none.
    half.failSendAfter = 5;
    ports->addOutput(half);
    ports->addOutput(failing("Closed"));
    ports->addOutput(MemPort("C"));
    Refresh();
    TMIDI_Resources_Out res;
    res.notes_off();
    std::vector<Bytes> all;
    // 16 All Notes Off (controller 123), then 16 Reset All Controllers (121), in channel order.
    for (int ch = 0; ch < 16; ++ch)
        all.push_back({std::uint8_t(0xB0 + ch), 123, 0});
    for (int ch = 0; ch < 16; ++ch)
        all.push_back({std::uint8_t(0xB0 + ch), 121, 0});
    EXPECT_EQ(ports->sent("A"), all);
    EXPECT_EQ(ports->sent("B"), std::vector<Bytes>(all.begin(), all.begin() + 5));
    EXPECT_TRUE(ports->sent("Closed").empty());
    EXPECT_EQ(ports->sent("C"), all);
}

TEST_F(MidiResources, BackupAndRestore)
{
    ports->addOutput(MemPort("A"));
    ports->addOutput(failing("B"));
    ports->addOutput(MemPort("C"));
    Refresh();
    TMIDI_Resources_Out res;
    res.Close(2);
    res.backup_and_close();
    // Whether each port was closed at backup: A was open, B refused, C closed by hand.
    EXPECT_EQ(res.closed, (std::vector<bool>{false, true, true}));
    for (int p = 0; p < 3; ++p)
        EXPECT_FALSE(res.Is_Open(p));
    // Restore reopens only the port that was open before.
    res.restore_and_open();
    EXPECT_TRUE(res.Is_Open(0));
    EXPECT_FALSE(res.Is_Open(1));
    EXPECT_FALSE(res.Is_Open(2));
    res.close_all();
    // close_all leaves no handle open in the backend.
    EXPECT_EQ(MidiOpenHandleCount(), 0);
    // open_all raises on B, but A, before it, is open by then.
    EXPECT_THROW(res.open_all(), EMSC_Device_Out_Error); // B still refuses
    EXPECT_TRUE(res.Is_Open(0));
}

TEST_F(MidiResources, Synchronisation)
{
    ports->addOutput(MemPort("Synth", MidiTechSynth));
    ports->addOutput(MemPort("Cable"));
    Refresh();
    TMIDI_Resources_Out res;
    // Synchronisation starts off.
    EXPECT_FALSE(res.synced());
    res.send_sync_signal(); // not synchronised: nothing
    res.synchronize(true);
    EXPECT_TRUE(res.synced());
    res.send_sync_signal();
    res.send_sync_message(0xF2, 1, 2);
    res.synchronize(false);
    EXPECT_FALSE(res.synced());
    // The sync messages reach only Cable, the thru port, and the Stop 0xFC from synchronize(false)
    // comes last.
    EXPECT_EQ(ports->sent("Cable"),
              (std::vector<Bytes>{{0xFA}, {0xFA}, {0xFB}, {0xF2, 1, 2}, {0xFC}}));
    EXPECT_TRUE(ports->sent("Synth").empty());

    res.Close(1);
    // With the thru port closed, synchronizing raises the in-use message and the flag stays off.
    EXPECT_EQ(Raised([&] { res.synchronize(true); }),
              "The MIDI output port: Cable is in use by another program. Free it in the other program or select "
              "another MIDI output port (and be sure it is deselected in each other program).");
    EXPECT_FALSE(res.synchronization);
}

TEST_F(MidiResources, InputResourcesDiscardWhatArrives)
{
    ports->addInput(MemPort("In A"));
    MemoryMidiPort refusing = MemPort("In B");
    refusing.openResult = MidiErrAllocated;
    ports->addInput(refusing);
    Refresh();
    TMIDI_Resources_In res;
    ASSERT_EQ(res.Count(), 2);
    // The open input at index 0 is the input thru port.
    EXPECT_EQ(res.MIDI_Thru(), 0);
    EXPECT_TRUE(res.Is_Open(0));
    EXPECT_FALSE(res.Is_Open(1));
    EXPECT_EQ(res.Cap(1, 1), pcDisabled);
    // Input ports report technology 0, voices and notes -1, and no support flags.
    EXPECT_EQ(res.Technology(0), 0);
    EXPECT_EQ(res.Voices(0), -1);
    EXPECT_EQ(res.Notes(1), -1);
    EXPECT_EQ(res.Support(0), 0u);
    EXPECT_EQ(res.Port_Status(0), misOpen);
    // The input side has no default-port choice and raises instead.
    EXPECT_EQ(Raised([&] { res.find_likely_default(); }), "Abstract Error");

    res.InPort(0)->Start();
    ports->injectShort("In A", 0x643C90);
    ports->injectShort("In A", 0x003C80);
    // With no handler set, a started port's messages are drained, so its count returns to 0.
    ASSERT_TRUE(PumpUntil([&] { return res.InPort(0)->MessageCount() == 0; }));

    int mine = 0;
    res.SetOnMidiInput([&](QObject*) { ++mine; });
    ports->injectShort("In A", 0x643C90);
    ASSERT_TRUE(PumpUntil([&] { return mine == 1; }));
    // With a handler set, the message stays queued for it to take.
    EXPECT_EQ(res.InPort(0)->MessageCount(), 1u);
}
