// The sequencer over in-memory ports: creation, transitions, events, name
// files, and a MIDI file played on the real timer while the GUI thread works it.
#include "MemoryPortsFixture.h"
#include "MidiTestUtil.h"

#include "midi/MSC_Sequencer.h"
#include "platform/core/Cp1251.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Each test gets its own temporary directory. WriteFile reuses one name, so each case reads only
// the text it just wrote.
class Sequencer : public MemoryPortsFixture {
protected:
    QString WriteFile(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        // A failed open is recorded as a failure but the path is still returned.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

// Used by the timer test, where the GUI thread must leave the player running on its own.
void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

TEST_F(Sequencer, CreatedWithoutPorts)
{
    TMIDI_Sequencer seq;
    EXPECT_EQ(seq.Port_Out_Count(), 0);
    // With no inputs the input count reads -1, while the output count reads 0.
    EXPECT_EQ(seq.Port_In_Count(), -1);
    EXPECT_EQ(seq.Status(), seq_Stop);
    EXPECT_TRUE(seq.Thru().empty());
    // A thru route needs ports; with none, nothing is added.
    seq.connect_MIDI_thru(0, 0, true);
    EXPECT_TRUE(seq.Thru().empty());
    // Stopping twice in a row is accepted and changes nothing.
    seq.SetStatus(seq_Stop);
    seq.SetStatus(seq_Stop);
    EXPECT_EQ(seq.Status(), seq_Stop);
    EXPECT_EQ(seq.MIDI_Container()->Count(), 0);
    EXPECT_EQ(seq.BPM(), 120);
}

TEST_F(Sequencer, CreatedWithAPortThatFailsToOpen)
{
    ports->addOutput(MemPort("Synth", MidiTechSynth));
    MemoryMidiPort busy = MemPort("Busy");
    busy.openResult = MidiErrAllocated;
    ports->addOutput(busy);
    Refresh();
    {
        TMIDI_Sequencer seq;
        ASSERT_EQ(seq.Port_Out_Count(), 2);
        EXPECT_EQ(seq.MIDI_Res_Out()->Cap(0, 1), pcPlay);
        EXPECT_EQ(seq.MIDI_Res_Out()->Cap(1, 1), pcDisabled);
        EXPECT_TRUE(seq.MIDI_Res_Out()->Is_Open(0));
        seq.connect_MIDI_thru(0, 0, true); // no inputs: nothing to route
        EXPECT_TRUE(seq.Thru().empty());
        seq.SetStatus(seq_Stop);
    }
    // Leaving the scope destroys the sequencer. Nothing reached the synth, and no port handle
    // stays open.
    EXPECT_TRUE(ports->sent("Synth").empty());
    EXPECT_EQ(MidiOpenHandleCount(), 0);
}

TEST_F(Sequencer, Transitions)
{
    ports->addOutput(MemPort("Synth", MidiTechSynth));
    Refresh();
    TMIDI_Sequencer seq;
    // Manual timer, so the step below advances only on the hand-called callbacks.
    seq.MIDI_Player()->Timer().SetManual(true);
    seq.append_event(std::make_unique<TMIDI_Event>(1, 1, 0x90, 60, 100));
    seq.SetMax_Time(20);

    seq.SetStatus(seq_Step); // a fresh sequencer steps too
    // While stepping the status reads seq_Pause, yet the player is running the step.
    EXPECT_EQ(seq.Status(), seq_Pause);
    EXPECT_FALSE(seq.MIDI_Player()->is_pausing());
    // Eight ticks cover units 0 and 1; the note-on at unit 1 ends the step.
    for (int i = 0; i < 8; ++i)
        seq.MIDI_Player()->Timer_Callback(&seq.MIDI_Player()->Timer());
    EXPECT_TRUE(seq.MIDI_Player()->is_pausing());
    EXPECT_EQ(ports->sent("Synth"), std::vector<Bytes>{Bytes({0x90, 60, 100})});

    // A rewind while paused stays paused and sets MIDI_Ticks back to 0.
    seq.SetStatus(seq_Rewind);
    EXPECT_EQ(seq.Status(), seq_Pause);
    EXPECT_EQ(seq.MIDI_Player()->MIDI_Ticks(), 0);

    seq.SetStatus(seq_Play);
    EXPECT_EQ(seq.Status(), seq_Play);
    // Playing switches the container's Trace on; the stop below switches it off.
    EXPECT_TRUE(seq.MIDI_Container()->Trace());
    seq.SetStatus(seq_Rewind);
    // A rewind while playing keeps playing.
    EXPECT_EQ(seq.Status(), seq_Play);

    seq.SetStatus(seq_Record); // no inputs: only the recorder's flag
    EXPECT_EQ(seq.Status(), seq_Record);
    EXPECT_TRUE(seq.MIDI_Recorder()->Recording());
    // Recording stops the player.
    EXPECT_FALSE(seq.MIDI_Player()->is_playing());

    seq.SetStatus(seq_Stop);
    seq.SetStatus(seq_Stop);
    EXPECT_EQ(seq.Status(), seq_Stop);
    EXPECT_FALSE(seq.MIDI_Recorder()->Recording());
    EXPECT_FALSE(seq.MIDI_Container()->Trace());

    seq.SetStatus(seq_Generate); // plays through without sending; Max_Time ends it
    EXPECT_EQ(seq.Status(), seq_Generate);
    EXPECT_FALSE(seq.MIDI_Player()->is_playing());
    EXPECT_EQ(ports->sent("Synth").size(), 1u + 32u); // the step's note and the stop's notes-off
}

TEST_F(Sequencer, AppendEqualsInsert)
{
    // Events out of time order, several at time 4, so insert must place each among equal times the
    // same way append does.
    const std::vector<std::array<int, 5>> events = {
        {4, 1, 0x90, 60, 100}, {0, 1, 0xC0, 5, 0},  {4, 1, 0x80, 62, 0}, {4, 2, 0x90, 64, 90},
        {2, 1, 0xB0, 7, 100},  {4, 1, 0x90, 65, 0}, {9, 1, 0x80, 60, 0}, {4, 1, 0xB0, 10, 3}};
    TMIDI_Sequencer a, b;
    for (const auto& e : events) {
        const int ia = a.append_event(std::make_unique<TMIDI_Event>(e[0], e[1], e[2], e[3], e[4]));
        const int ib = b.insert_event(std::make_unique<TMIDI_Event>(e[0], e[1], e[2], e[3], e[4]));
        // Both calls return the index where the event lands, which must match for every event.
        EXPECT_EQ(ia, ib);
    }
    // The full listings must be equal, not just the counts.
    EXPECT_EQ(Listing(*a.MIDI_Container(), true), Listing(*b.MIDI_Container(), true));
    EXPECT_EQ(a.MIDI_Container()->Count(), int(events.size()));
}

TEST_F(Sequencer, NameFiles)
{
    TMIDI_Sequencer seq;
    struct Case {
        const char* name;
        QByteArray text;
        int kind; // 0 patch, 1 drum, 2 controller
        std::vector<std::pair<int, QString>> expected;
    };
    QByteArray ctrl;
    // 130 numbered lines, 0 to 129, to check that controller loading stops after slot 127.
    for (int k = 0; k < 130; ++k)
        ctrl += "[" + QByteArray::number(k) + "] C" + QByteArray::number(k) + "\r\n";
    // Patch lines carry a number, a bracketed tag and the name; drum lines keep the whole trimmed
    // line; controllers go by line position. An empty expected name marks a slot the load must not
    // reach.
    const std::vector<Case> cases = {
        {"the patch example", "5 [GM] Electric Piano 2\r\n", 0, {{5, QStringLiteral("Electric Piano 2")}}},
        {"an unnumbered second line ends the load", "1 [GM] A\nPiano\n3 [GM] C\n", 0,
         {{1, QStringLiteral("A")}, {3, QString()}}},
        {"slot 200 ends the load", "2 [GM] B\n200 [GM] Far\n4 [GM] D\n", 0,
         {{2, QStringLiteral("B")}, {4, QString()}}},
        {"a line without ] has no name, and blank lines at the end are no lines",
         "6 Strings\r\n7 [x]\tTabbed \x01\r\n\r\n  \r\n", 0, {{6, QString()}, {7, QStringLiteral("Tabbed")}}},
        {"Russian names in the ANSI code page", ToCp1251(QStringLiteral("8 [ru] Фортепиано\n")), 0,
         {{8, QStringLiteral("Фортепиано")}}},
        {"the drum example", "36=Bass Drum 1\n 38 = Snare \n", 1,
         {{36, QStringLiteral("36=Bass Drum 1")}, {38, QStringLiteral("38 = Snare")}}},
        {"drum slot -1 ends the load", "-1=Low\n40=Never\n", 1, {{40, QString()}}},
        {"controllers by line; 130 lines stop at 128", ctrl, 2,
         {{0, QStringLiteral("C0")}, {127, QStringLiteral("C127")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sequencer per case, so names loaded by an earlier case cannot satisfy a later
        // one.
        TMIDI_Sequencer fresh;
        const QString path = WriteFile("names.txt", c.text);
        if (c.kind == 0)
            fresh.load_patch_names(path);
        else if (c.kind == 1)
            fresh.load_drum_names(path);
        else
            fresh.load_ctrl_names(path);
        const TPatch_Names& names = c.kind == 0   ? fresh.Instrument_Names()
                                    : c.kind == 1 ? fresh.Drum_Names()
                                                  : fresh.Controller_Names();
        for (const auto& [slot, name] : c.expected)
            EXPECT_EQ(names[std::size_t(slot)], name) << slot;
    }
    // A missing file loads nothing and raises nothing.
    seq.load_patch_names(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(seq.Instrument_Names()[0].isEmpty());
}

// A 20-second song played on the real timer while the GUI thread pauses,
// resumes, mutes a channel and stops. The sanitizer build runs it too.
TEST_F(Sequencer, PlaysAFileOnTheTimer)
{
    ports->addOutput(MemPort("Synth", MidiTechSynth));
    Refresh();
    TMIDI_Sequencer seq;
    // The fixture file is found under the source directory given at build time.
    seq.LoadFromFile(QStringLiteral(PULVEX_SOURCE_DIR "/tests/midi/fixtures/player_song.mid"));
    {
        // The container is changed under the engine lock, the lock the timer thread takes while
        // playing.
        std::lock_guard lock(seq.Engine_Lock());
        seq.MIDI_Container()->set_max_time_to_container();
        seq.MIDI_Container()->SetMicro_SPQ(500000);
    }
    std::vector<Bytes> order;
    // Channel messages in container order, the order the sent messages must follow. Events with
    // status 0xF0 and up are left out because they are not sent.
    for (int i = 0; i < seq.MIDI_Container()->Count(); ++i) {
        const TMIDI_Event& e = *seq.MIDI_Container()->Event(i);
        if (e.MIDI_Message() < 0xF0)
            order.push_back(e.Size() == 2 ? Bytes{e.MIDI_Message(), e.Data_Byte_1()}
                                          : Bytes{e.MIDI_Message(), e.Data_Byte_1(), e.Data_Byte_2()});
    }
    // Enough messages for the order check to mean something.
    ASSERT_GT(order.size(), 200u);

    seq.SetStatus(seq_Play);
    Sleep(3000); // past the first tempo change
    seq.SetStatus(seq_Pause);
    EXPECT_TRUE(seq.MIDI_Player()->is_pausing());
    Sleep(200);
    seq.SetStatus(seq_Play);
    Sleep(1500);
    std::size_t muteAt = 0;
    {
        // The mute and the snapshot of the sent count happen under one lock, so no channel 2
        // message can fall between them.
        std::lock_guard lock(seq.Engine_Lock());
        seq.MIDI_Res_Out()->SetCap(0, 2, pcMute);
        muteAt = ports->sent("Synth").size();
    }
    Sleep(1500);
    EXPECT_TRUE(seq.MIDI_Player()->is_playing());
    seq.SetStatus(seq_Stop);
    // Snapshot right after the stop, compared with a later one to catch late sends.
    const std::vector<Bytes> sent = ports->sent("Synth");
    Sleep(100);
    EXPECT_EQ(ports->sent("Synth").size(), sent.size()) << "sent after the stop";

    // Pause and stop each end with a burst of all-notes-off; between bursts the
    // messages follow the file's order (a resume starts from the beginning).
    int bursts = 0;
    std::size_t next = 0;
    bool channel2Seen = false;
    for (std::size_t i = 0; i < sent.size();) {
        const Bytes& m = sent[i];
        // Controller 123 starts a burst. The next 32 messages must be channels 1 to 16 with 123,
        // then with 121.
        if (m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 123) {
            ASSERT_LE(i + 32, sent.size());
            for (int k = 0; k < 32; ++k)
                EXPECT_EQ(sent[i + k], (Bytes{std::uint8_t(0xB0 + k % 16), std::uint8_t(k < 16 ? 123 : 121), 0}));
            i += 32;
            ++bursts;
            next = 0;
            continue;
        }
        // Skipping ahead in the file's order is allowed, since muted messages are missing from
        // what was sent; going back is not.
        while (next < order.size() && order[next] != m)
            ++next;
        ASSERT_LT(next, order.size()) << "message " << i << " out of the file's order";
        ++next;
        // Low nibble 1 is MIDI channel 2.
        if ((m[0] & 0x0F) == 1) {
            channel2Seen = true;
            EXPECT_LT(i, muteAt) << "channel 2 sounded after its mute";
        }
        ++i;
    }
    // One burst for the pause, one for the stop, which comes last: every note
    // still sounding then is ended by it.
    EXPECT_EQ(bursts, 2);
    EXPECT_TRUE(channel2Seen);
    // More than the stop's burst followed the mute, so playback went on past it.
    EXPECT_GT(sent.size(), muteAt + 32);
    // The stop's burst ends with channel 16's controller 121, the last message overall.
    EXPECT_TRUE(sent.size() >= 32 && sent.back() == (Bytes{0xBF, 121, 0}));
    EXPECT_FALSE(seq.MIDI_Player()->is_playing());
}
