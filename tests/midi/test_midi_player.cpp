// The player ticked by hand over in-memory ports, and the timer on its thread.
#include "MemoryPortsFixture.h"
#include "MidiTestUtil.h"

#include "midi/MSC_Player.h"
#include "platform/core/MessageBoxes.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Builds a channel event from time, channel, status type and two data bytes. Channel is 1-based,
// so Ev(0, 1, 0x90, 60, 100) is expected on the port as {0x90, 60, 100}.
std::unique_ptr<TMIDI_Event> Ev(std::uint32_t t, int channel, int type, int d1, int d2)
{
    return std::make_unique<TMIDI_Event>(t, channel, type, d1, d2);
}

// Builds a meta event of type 0x51 from three big-endian bytes of microseconds per quarter, e.g.
// {0x07, 0xA1, 0x20} = 0x07A120 = 500000. The time is set afterwards because the meta constructor
// takes only the type and the data.
std::unique_ptr<TMIDI_Event> Tempo(std::uint32_t t, std::initializer_list<int> bytes)
{
    auto e = std::make_unique<TMeta_Event>(0x51, ByteString(bytes));
    e->SetTime(t);
    return e;
}

// Runs f and returns the text of the EMIDI_Player it throws, or a fixed marker when nothing is
// thrown so the comparison still fails readably. Any other exception type passes out of here
// uncaught.
QString PlayerRaised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EMIDI_Player& e) {
        return e.text();
    }
    return QStringLiteral("(nothing raised)");
}

// Matches a three-byte control change on any channel (status 0xB0 to 0xBF) for controller 123 or
// 121, the two messages a notes-off burst is made of.
bool IsNotesOff(const Bytes& m)
{
    return m.size() == 3 && (m[0] & 0xF0) == 0xB0 && (m[1] == 123 || m[1] == 121);
}

// The messages without the all-notes-off bursts.
std::vector<Bytes> Music(const std::vector<Bytes>& sent)
{
    std::vector<Bytes> out;
    // The filter keeps the original order, so note sequences can be compared element by element.
    for (const Bytes& m : sent)
        if (!IsNotesOff(m))
            out.push_back(m);
    return out;
}

// A burst is expected to hold 32 messages, 16 channels times controllers 123 and 121, so a count
// of 32 on one port means exactly one burst.
int CountNotesOff(const std::vector<Bytes>& sent)
{
    return int(std::count_if(sent.begin(), sent.end(), IsNotesOff));
}

// Channel 1 shows as status nibble 0 in these bytes.
const Bytes NoteOn60{0x90, 60, 100}, NoteOff60{0x80, 60, 0}, NoteOn62{0x90, 62, 100};
// The exact text the player is expected to raise when there are no ticks per unit. It is checked
// both on a hand tick and through the error hook of a running timer.
const QString DivByZero = QStringLiteral(
    "Error EDivByZero encountered. Sorry, the music cannot be played. The error was: Division by zero");

// Fixture with a synth port and a plain port named Thru. The player's timer is manual, so
// play_start starts no thread and playback moves only when Tick calls the timer callback on the
// test thread.
class HandPlayer : public MemoryPortsFixture {
protected:
    void SetUp() override
    {
        ports->addOutput(MemPort("Synth", MidiTechSynth));
        ports->addOutput(MemPort("Thru"));
        MemoryPortsFixture::SetUp();
        // Created only after the base SetUp, since construction opens the ports then listed, as
        // the resources tests check. The plain port becomes the thru port at index 1.
        res = std::make_unique<TMIDI_Resources_Out>();
        player = std::make_unique<TMIDI_Player>();
        // With the timer manual the interval is still computed on play_start (16 is checked), but
        // nothing fires by itself, which keeps every case deterministic.
        player->Timer().SetManual(true);
        player->SetMIDI_Container(&song);
        player->SetMIDI_Res_Out(res.get());
    }
    // The player holds raw pointers to the resources and to song, so it is destroyed first, then
    // the resources, then the fixture's ports.
    void TearDown() override
    {
        player.reset();
        res.reset();
        MemoryPortsFixture::TearDown();
    }

public:
    // Each call stands for one timer period; at 120 BPM with 4 ticks per unit, four calls finish
    // one time unit.
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            player->Timer_Callback(&player->Timer());
    }
    // Ordered snapshot of what the named in-memory port has sent; defaults to the synth.
    std::vector<Bytes> Sent(const char* port = "Synth") { return ports->sent(port); }

    // Owned by the fixture and handed to the player as a raw pointer; EdgeCases empties it between
    // cases instead of recreating it.
    TMIDI_Container song;
    std::unique_ptr<TMIDI_Resources_Out> res;
    std::unique_ptr<TMIDI_Player> player;
};

} // namespace

// Table of cases run in order on one test object, each on a rebuilt fixture; SCOPED_TRACE names
// the failing case.
TEST_F(HandPlayer, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<void(HandPlayer&)> run;
    };
    const std::vector<Case> cases = {
        {"a fresh player is stopped and its stop sends nothing",
         [](HandPlayer& t) {
             EXPECT_TRUE(t.player->is_pausing());
             EXPECT_FALSE(t.player->is_playing());
             EXPECT_EQ(t.player->Time_Unit(), 0);
             // A stop on a fresh player must send nothing at all, not even a notes-off burst, to
             // either port.
             t.player->play_stop();
             EXPECT_EQ(t.player->MIDI_Ticks(), 0);
             EXPECT_EQ(t.song.Current_Event(), 0);
             EXPECT_TRUE(t.Sent().empty());
             EXPECT_TRUE(t.Sent("Thru").empty());
         }},
        {"16 ms and 4 ticks a unit; unit 0 sounds on the fourth tick",
         [](HandPlayer& t) {
             t.song.store_event(Ev(0, 1, 0x90, 60, 100));
             t.song.SetMax_Time(10);
             t.player->play_start();
             // At the default 120 BPM a quarter lasts 500 ms and a 32nd 62.5 ms. Split into 4
             // ticks that is 15.625 ms, expected as an interval of 16.
             EXPECT_EQ(t.player->Timer().Interval(), 16u);
             EXPECT_EQ(t.player->Ticks_per_32nd(), 4);
             EXPECT_TRUE(t.player->is_playing());
             EXPECT_FALSE(t.player->is_pausing());
             // A unit's events are sent when its fourth tick arrives, not at play_start, so three
             // ticks leave the port empty.
             t.Tick(3);
             EXPECT_TRUE(t.Sent().empty());
             t.Tick(1);
             EXPECT_EQ(t.Sent(), std::vector<Bytes>{NoteOn60});
         }},
        {"a tempo of 500000 us keeps 120 BPM and the timer on",
         [](HandPlayer& t) {
             t.song.store_event(Tempo(0, {0x07, 0xA1, 0x20}));
             // The song is set to 90 first so that 120 can only come from the tempo event:
             // 60000000 / 500000 = 120.
             t.song.SetBPM(90);
             t.song.SetMax_Time(10);
             t.player->play_start();
             t.Tick(4);
             EXPECT_EQ(t.song.BPM(), 120);
             // The tempo change restarts the timer, which must come back enabled with the same 16
             // ms interval.
             EXPECT_TRUE(t.player->Timer().Enabled());
             EXPECT_EQ(t.player->Timer().Interval(), 16u);
             EXPECT_TRUE(t.Sent().empty()); // meta events are not sent
         }},
        {"Loop with Max_Time 0 plays units 0 and 1 again and again",
         [](HandPlayer& t) {
             t.song.store_event(Ev(0, 1, 0x90, 60, 100));
             t.song.store_event(Ev(1, 1, 0x80, 60, 0));
             t.song.store_event(Ev(5, 1, 0x90, 62, 100)); // beyond the end: never reached
             t.player->SetLoop(true);
             t.player->play_start();
             // Eight ticks cover units 0 and 1 at four ticks each. That leaves MIDI_Ticks on the
             // last unit, 1, with the player still playing because Loop wraps to unit 0.
             t.Tick(8);
             EXPECT_EQ(t.player->MIDI_Ticks(), 1);
             EXPECT_TRUE(t.player->is_playing());
             t.Tick(7); // one tick shorter after a loop
             // Seven ticks more give a second note-on and note-off, and the exact list shows no
             // notes-off burst at the wrap.
             EXPECT_EQ(t.Sent(), (std::vector<Bytes>{NoteOn60, NoteOff60, NoteOn60, NoteOff60}));
         }},
        {"without Loop the end stops the player, ends the notes and leaves one tick",
         [](HandPlayer& t) {
             t.song.store_event(Ev(0, 1, 0x90, 60, 100));
             t.song.store_event(Ev(1, 1, 0x80, 60, 0));
             t.player->play_start();
             // Same two units and eight ticks, but without Loop the end of unit 1 stops playback.
             t.Tick(8);
             EXPECT_FALSE(t.player->is_playing());
             EXPECT_TRUE(t.player->is_pausing());
             EXPECT_EQ(t.player->MIDI_Ticks(), 1);
             EXPECT_EQ(Music(t.Sent()), (std::vector<Bytes>{NoteOn60, NoteOff60}));
             // The end sends exactly one burst of 32 notes-off, which Music() strips for the note
             // comparison.
             EXPECT_EQ(CountNotesOff(t.Sent()), 32);
         }},
        {"play_step stops after the unit with the next note-on",
         [](HandPlayer& t) {
             // Program change at unit 0 and notes at units 1 and 2: the program change alone does
             // not end a step.
             t.song.store_event(Ev(0, 1, 0xC0, 5, 0));
             t.song.store_event(Ev(1, 1, 0x90, 60, 100));
             t.song.store_event(Ev(2, 1, 0x90, 62, 100));
             t.song.SetMax_Time(10);
             t.player->play_step();
             EXPECT_EQ(t.player->Ticks_per_32nd(), 4);
             int ticks = 0;
             // The cap of 40 keeps a step that never ends from hanging the test; a step ends when
             // the player switches its own timer off.
             while (t.player->Timer().Enabled() && ticks < 40) {
                 t.Tick(1);
                 ++ticks;
             }
             // Units 0 and 1 at four ticks each make 8.
             EXPECT_EQ(ticks, 8);
             // The exact list also shows that a step's end sends no notes-off burst.
             EXPECT_EQ(t.Sent(), (std::vector<Bytes>{{0xC0, 5}, NoteOn60}));
             t.player->play_step();
             while (t.player->Timer().Enabled() && ticks < 40) {
                 t.Tick(1);
                 ++ticks;
             }
             // ticks is not reset, so unit 2 alone adds four: 8 + 4 = 12.
             EXPECT_EQ(ticks, 12);
             EXPECT_EQ(t.Sent().back(), NoteOn62);
         }},
        {"BPM 1, and any BPM without a container, change nothing",
         [](HandPlayer& t) {
             // A BPM of 1 is refused: the song keeps 120 and the interval stays 20, the value
             // before any play_start computes one.
             t.player->SetBPM(1);
             EXPECT_EQ(t.song.BPM(), 120);
             EXPECT_EQ(t.player->Timer().Interval(), 20u);
             // A player without a container ignores SetBPM and has no ticks per unit.
             TMIDI_Player bare;
             bare.SetBPM(200);
             EXPECT_EQ(bare.Timer().Interval(), 20u);
             EXPECT_EQ(bare.Ticks_per_32nd(), 0);
         }},
        {"patch_change goes out only on a playing channel",
         [](HandPlayer& t) {
             // Port 0, channel 10: status 0xC0 with nibble 9, and the program as the only data
             // byte.
             t.player->patch_change(0, 10, 5);
             EXPECT_EQ(t.Sent(), std::vector<Bytes>{Bytes({0xC9, 5})});
             t.res->SetCap(0, 10, pcMute);
             // Muting the channel on that port drops the message without an error, so the count
             // stays 1.
             t.player->patch_change(0, 10, 5);
             EXPECT_EQ(t.Sent().size(), 1u);
         }},
        {"no ticks per unit: refused before any division",
         [](HandPlayer& t) {
             // With no ticks per unit the very first tick raises the player's error instead of
             // dividing.
             EXPECT_EQ(PlayerRaised([&] { t.Tick(1); }), DivByZero);
             t.song.SetTicks_Per_Quarter(4);
             // play_start raises the same error and must leave the player stopped with Time_Unit
             // 0, so a failed start changes no state.
             EXPECT_EQ(PlayerRaised([&] { t.player->play_start(); }), DivByZero);
             EXPECT_TRUE(t.player->is_pausing());
             EXPECT_EQ(t.player->Time_Unit(), 0);
         }},
        {"a tempo of 0 us stops the music with the player's error",
         [](HandPlayer& t) {
             t.song.store_event(Tempo(0, {0, 0, 0}));
             t.song.store_event(Ev(0, 1, 0x90, 60, 100));
             // A valid starting tempo lets play_start compute its interval. The zero tempo is met
             // only when unit 0's events are handled on the fourth tick.
             t.song.SetMicro_SPQ(500000);
             t.song.SetMax_Time(10);
             t.player->play_start();
             t.Tick(3);
             EXPECT_EQ(PlayerRaised([&] { t.Tick(1); }),
                       QStringLiteral("Error EZeroDivide encountered. Sorry, the music cannot be played. "
                                      "The error was: Floating point division by zero"));
             // The error also leaves the player stopped.
             EXPECT_TRUE(t.player->is_pausing());
         }},
        {"synchronised: Start twice, a clock per due scan, the thru copy, Stop",
         [](HandPlayer& t) {
             // The plain port is the thru port. Muting channel 1 there means any music it receives
             // is the thru copies.
             ASSERT_EQ(t.res->MIDI_Thru(), 1);
             t.song.store_event(Ev(0, 1, 0x90, 60, 100));
             t.song.store_event(Ev(1, 1, 0x80, 60, 0));
             t.song.SetMax_Time(10);
             t.res->SetCap(1, 1, pcMute); // the thru port gets the copies only
             t.res->synchronize(true);
             t.player->play_start();
             t.Tick(8);
             t.player->play_stop();
             const std::vector<Bytes> thru = t.Sent("Thru");
             // One Start 0xFA from synchronize and one from play_start, a clock 0xFB ahead of each
             // unit's events, then Stop 0xFC from play_stop.
             EXPECT_EQ(Music(thru), (std::vector<Bytes>{{0xFA}, {0xFA}, {0xFB}, NoteOn60, {0xFB}, NoteOff60, {0xFC}}));
             EXPECT_EQ(CountNotesOff(thru), 32);
             // The stop's burst comes before 0xFC, which is the very last message.
             EXPECT_EQ(thru.back(), Bytes{0xFC});
             // Apart from the burst, the synth plays both notes once.
             EXPECT_EQ(Music(t.Sent()), (std::vector<Bytes>{NoteOn60, NoteOff60}));
         }},
    };
    // Each case starts clean. TearDown frees the player and resources, a new backend replaces the
    // ports, and the song is emptied with Max_Time reset to 0, the value the Loop case depends on.
    // SetUp then rebuilds the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ports = std::make_shared<MemoryMidiBackend>();
        song.Clear();
        song.SetMax_Time(0);
        SetUp();
        c.run(*this);
    }
}

// ---- the timer on its thread

TEST(HiResTimer, TicksOnItsThreadAndStops)
{
    THiResTimer timer;
    std::atomic<int> ticks{0};
    std::atomic<bool> elsewhere{true};
    // The test thread's id; the callback compares against it to prove that ticks run elsewhere.
    const auto gui = std::this_thread::get_id();
    timer.SetOnTimer([&](THiResTimer*) {
        ++ticks;
        if (std::this_thread::get_id() == gui)
            elsewhere = false;
    });
    timer.SetInterval(5);
    timer.SetEnabled(true);
    // A 5 ms interval for one second. Only 3 ticks are required, so a slow machine still passes.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    timer.SetEnabled(false);
    // Once SetEnabled(false) returns no tick may follow, so the count must hold over the next 100
    // ms.
    const int atStop = ticks;
    EXPECT_GE(atStop, 3);
    EXPECT_TRUE(elsewhere);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ticks, atStop);

    // An interval of 0 must be refused at enabling with EHiResTimer, leaving the timer disabled.
    timer.SetInterval(0);
    try {
        timer.SetEnabled(true);
        ADD_FAILURE() << "interval 0 accepted";
    } catch (const EHiResTimer& e) {
        EXPECT_EQ(e.text(), QStringLiteral("THiResTimer.CreateTimer - Unable to create a timer"));
    }
    EXPECT_FALSE(timer.Enabled());
}

TEST(HiResTimer, ErrorInCallbackStopsItAndReachesTheHook)
{
    THiResTimer timer;
    std::atomic<int> ticks{0};
    // The error hook runs on the timer thread while the test reads reported, so both sides take
    // this mutex.
    std::mutex m;
    QString reported;
    timer.SetOnTimer([&](THiResTimer*) {
        // The third tick throws. The timer is expected to disable itself and pass the exception's
        // text to the hook.
        if (++ticks == 3)
            throw std::runtime_error("boom");
    });
    timer.SetOnError([&](const QString& message) {
        std::lock_guard lock(m);
        reported = message;
    });
    timer.SetInterval(2);
    timer.SetEnabled(true);
    // Polls for up to about five seconds for the timer to switch itself off.
    for (int i = 0; i < 500 && timer.Enabled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(timer.Enabled());
    // The pause gives a stray fourth tick time to show; exactly 3 means the throw stopped the
    // timer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ticks, 3);
    std::lock_guard lock(m);
    EXPECT_EQ(reported, QStringLiteral("boom"));
}

TEST(HiResTimer, DisablingWaitsForARunningCallback)
{
    THiResTimer timer;
    std::atomic<bool> inside{false}, finished{false};
    timer.SetOnTimer([&](THiResTimer*) {
        inside = true;
        // 100 ms of work inside the callback, on the timer thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    timer.SetInterval(1);
    timer.SetEnabled(true);
    while (!inside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Called while the callback sleeps. It must block until the callback returns, so finished is
    // already true afterwards.
    timer.SetEnabled(false);
    EXPECT_TRUE(finished);
}

// The player's tempo change switches the timer off and on from inside its
// callback; a disabling from outside meanwhile must win.
TEST(HiResTimer, OutsideDisablingWinsOverARestartFromTheCallback)
{
    THiResTimer timer;
    std::atomic<bool> inside{false};
    std::atomic<int> ticks{0};
    timer.SetOnTimer([&](THiResTimer* t) {
        ++ticks;
        // The callback disables its own timer, sleeps, then re-enables it, as the player's tempo
        // change does.
        t->SetEnabled(false);
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        t->SetEnabled(true);
    });
    timer.SetInterval(1);
    timer.SetEnabled(true);
    while (!inside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Called while the callback sleeps between its own disable and enable; the later enable from
    // inside must not undo it.
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Enabled());
    const int atStop = ticks;
    // Neither a restart nor a further tick may appear during the callback's remaining sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(ticks, atStop);
}

// Fixture with only a synth port and no manual timer, so these players run on the real timer
// thread.
class TimedPlayer : public MemoryPortsFixture {
protected:
    void SetUp() override
    {
        ports->addOutput(MemPort("Synth", MidiTechSynth));
        MemoryPortsFixture::SetUp();
    }
};

TEST_F(TimedPlayer, TempoEventRestartsTheTimerFromItsOwnCallback)
{
    TMIDI_Resources_Out res;
    TMIDI_Container song;
    // Tempo 500000 at unit 0 and 400000 at unit 1, with the note at unit 2 after both changes.
    song.store_event(Tempo(0, {0x07, 0xA1, 0x20}));
    song.store_event(Tempo(1, {0x06, 0x1A, 0x80})); // 400000 us: 150 BPM, 12.5 ms a tick
    song.store_event(Ev(2, 1, 0x90, 60, 100));
    song.SetMicro_SPQ(500000);
    // A far end, so the song is still playing when it is checked.
    song.SetMax_Time(1000);
    TMIDI_Player player;
    player.SetMIDI_Container(&song);
    player.SetMIDI_Res_Out(&res);
    player.play_start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to ten seconds for unit 2's note on the real timer.
    while (ports->sent("Synth").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ports->sent("Synth"), std::vector<Bytes>{NoteOn60});
    EXPECT_TRUE(player.Timer().Enabled());
    // 400000 us per quarter, divided by 8 for a 32nd and by 4 ticks, is 12.5 ms, expected as 12.
    EXPECT_EQ(player.Timer().Interval(), 12u);
    {
        // BPM is written on the timer thread, so it is read under the player's engine lock.
        std::lock_guard lock(player.Engine_Lock());
        EXPECT_EQ(song.BPM(), 150);
    }
    // The timer restarted from its own callback keeps running: MIDI_Ticks advances over 100 ms.
    const int before = player.MIDI_Ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(player.MIDI_Ticks(), before);
    player.play_stop();
    EXPECT_TRUE(player.is_pausing());
}

TEST_F(TimedPlayer, CallbackErrorGoesToTheErrorBox)
{
    TMIDI_Resources_Out res;
    TMIDI_Container song;
    song.store_event(Ev(0, 1, 0x90, 60, 100));
    song.SetMax_Time(1000);
    // A synth whose sends fail with MidiErrNotReady, so the first note on the timer thread raises
    // the device error.
    MemoryMidiPort failing = MemPort("Synth", MidiTechSynth);
    failing.sendResult = MidiErrNotReady;
    ports->setPort("Synth", failing);
    TMIDI_Player player;
    player.SetMIDI_Container(&song);
    player.SetMIDI_Res_Out(&res);
    RecordingMessageBoxes boxes;
    // While scope lives, message boxes go to boxes instead of dialogs.
    ScopedMessageBoxes scope(&boxes);
    player.play_start();
    // The box arrives through the event loop, so the test pumps events until it appears.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.requests.isEmpty(); }));
    EXPECT_TRUE(player.is_pausing());
    // Exactly one box, of the error kind, with the player stopped.
    EXPECT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].kind, MsgKind::Error);
    EXPECT_TRUE(boxes.requests[0].text.startsWith(
        QStringLiteral("Error EMSC_Device_Out_Error encountered. Sorry, the music cannot be played. The error was: ")))
        << boxes.requests[0].text.toStdString();

    QString hooked;
    // With a hook set, the next error goes to the hook and no second box appears.
    player.SetOnError([&](const QString& message) { hooked = message; });
    // A working synth again, so the only failure left is the zero ticks per unit set below.
    ports->setPort("Synth", MemPort("Synth", MidiTechSynth));
    song.SetTicks_Per_Quarter(32);
    player.SetTicks_per_32nd(0);
    player.play_rewind();
    player.Timer().SetEnabled(true); // no ticks per unit: the first tick fails
    ASSERT_TRUE(PumpUntil([&] { return !hooked.isEmpty(); }));
    EXPECT_EQ(hooked, DivByZero);
    // Still only the one box from before.
    EXPECT_EQ(boxes.requests.size(), 1);
}

// ---- the recorder

TEST_F(TimedPlayer, RecorderStartsAndStopsTheOpenInputsAndHandsOnTheirInput)
{
    ports->addInput(MemPort("In A"));
    Refresh();
    TMIDI_Recorder recorder;
    recorder.SetRecording(true); // no inputs: only the flag
    EXPECT_TRUE(recorder.Recording());
    recorder.SetRecording(false);

    TMIDI_Resources_In inputs;
    ASSERT_EQ(inputs.Count(), 1);
    // The recorder keeps a raw pointer to inputs; the removal notification at the end clears it.
    recorder.SetMIDI_Res_In(&inputs);
    std::vector<Bytes> got;
    // The handler drains the sending device's queue and turns each event back into message bytes.
    recorder.SetOnMidiInput([&](QObject* sender) {
        auto* device = qobject_cast<TMIDI_Device_Input*>(sender);
        while (auto e = device->GetMidiEvent())
            got.push_back({e->MIDI_Message(), e->Data_Byte_1(), e->Data_Byte_2()});
    });
    // With inputs attached, recording now starts the open input.
    recorder.SetRecording(true);
    // A packed short message with the status in the low byte: 0x90, 0x3C = 60, 0x64 = 100, i.e.
    // NoteOn60.
    EXPECT_TRUE(ports->injectShort("In A", 0x643C90));
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], NoteOn60);
    recorder.SetRecording(false);
    // 0x80, 60, 0: a note-off injected after the input was stopped.
    EXPECT_TRUE(ports->injectShort("In A", 0x003C80));
    // One round of events, which would have delivered it to a running input.
    Pump();
    EXPECT_EQ(got.size(), 1u) << "a stopped input records nothing";
    recorder.Notification(&inputs, opRemove);
    EXPECT_EQ(recorder.MIDI_Res_In(), nullptr);
}
