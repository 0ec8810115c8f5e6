/*
 * Plays a container by counting timer ticks: each Timer_Callback advances FMIDI_Ticks, fires the
 * prepare and time-change hooks at the start of each 32nd-note unit, and on the unit's last tick
 * sends the events due by then to the output resources. Tempo meta events retune the timer through
 * SetBPM, and the song rewinds or stops once its last event time is passed. GUI-thread controls
 * and timer callbacks share the recursive engine lock, and the timer is switched off before that
 * lock is taken wherever a running callback must be waited out. The recorder starts and stops the
 * open input ports.
 */
#include "midi/MSC_Player.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

namespace pulvex {

namespace {

// Fills the localized template with the error's class name and its text.
QString player_error(const QString& className, const QString& message)
{
    return SafeFormat(
        core::GetLangText(QStringLiteral("midi.player.error"),
                          QStringLiteral("Error %s encountered. Sorry, the music cannot be played. "
                                         "The error was: %s")),
        className, message);
}

// The engine's class names, which the player's message shows.
QString error_class(const std::exception& e)
{
    // Tested in this order, so an error is named after the first listed class it is an instance
    // of.
    if (dynamic_cast<const EMSC_Resource_Error*>(&e))
        return QStringLiteral("EMSC_Resource_Error");
    if (dynamic_cast<const EMSC_Device_Out_Error*>(&e))
        return QStringLiteral("EMSC_Device_Out_Error");
    if (dynamic_cast<const EMSC_Device_In_Error*>(&e))
        return QStringLiteral("EMSC_Device_In_Error");
    if (dynamic_cast<const EMSC_Device_Error*>(&e))
        return QStringLiteral("EMSC_Device_Error");
    if (dynamic_cast<const EMSC_Error*>(&e))
        return QStringLiteral("EMSC_Error");
    if (dynamic_cast<const EInOutError*>(&e))
        return QStringLiteral("EInOutError");
    if (dynamic_cast<const EHiResTimer*>(&e))
        return QStringLiteral("EHiResTimer");
    return QStringLiteral("Exception");
}

qint64 tick_count()
{
    // Wall-clock milliseconds, used only in trace lines.
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

TMIDI_Player::TMIDI_Player(TMSC_Component* AOwner) : TMSC_Component(AOwner), timer_(std::make_unique<THiResTimer>())
{
    SetBPM(120); // no container yet: nothing changes
    // The hooks capture this; the destructor stops and frees the timer before the player's other
    // members go.
    timer_->SetOnTimer([this](THiResTimer* sender) { Timer_Callback(sender); });
    timer_->SetOnError([this](const QString& message) { report_error(message); });
    timer_->SetInterval(20);
    timer_->SetResolution(2);
    EnsureApplicationPosting();
}

TMIDI_Player::~TMIDI_Player()
{
    // Waits out a running callback before the timer, whose hooks point into this object, is
    // destroyed.
    stop_now();
    timer_.reset();
}

void TMIDI_Player::Notification(QObject* AComponent, TOperation Operation)
{
    if (Operation == opRemove && qobject_cast<TMIDI_Resources_Out*>(AComponent))
        FMIDI_Res_Out = nullptr;
}

int TMIDI_Player::Time_Unit() const
{
    const int perUnit = FTicks_per_32nd;
    // Whole units elapsed: with 96 ticks per quarter a unit is 12 ticks, and MIDI tick 25 is unit
    // 2.
    return perUnit == 0 ? 0 : FMIDI_Ticks / perUnit;
}

int TMIDI_Player::Milli_Seconds_per_Tick() const
{
    return FMIDI_Container ? FMIDI_Container->Milli_Seconds_Per_Tick() : 0;
}

void TMIDI_Player::SetMilli_Seconds_per_Tick(int v)
{
    std::lock_guard lock(lock_);
    // Without a container the value is dropped.
    if (FMIDI_Container)
        FMIDI_Container->SetMilli_Seconds_Per_Tick(v);
}

void TMIDI_Player::check_ticks_per_32nd() const
{
    if (FTicks_per_32nd == 0)
        throw EMIDI_Player(player_error(QStringLiteral("EDivByZero"),
                                        core::GetLangText(QStringLiteral("midi.player.divzero"),
                                                          QStringLiteral("Division by zero"))));
}

void TMIDI_Player::SetBPM(int v)
{
    // Values of 1 or less, and any call before a container is set, are ignored.
    if (v <= 1 || !FMIDI_Container)
        return;
    const bool wasEnabled = timer_->Enabled();
    try {
        // Off before the lock: from the GUI thread this waits for a running callback.
        timer_->SetEnabled(false);
        std::lock_guard lock(lock_);
        FMIDI_Container->SetBPM(v);
        // Integer division: 96 ticks per quarter gives 12; fewer than 8 gives 0, which the
        // callback then rejects as division by zero.
        FTicks_per_32nd = FMIDI_Container->Ticks_Per_Quarter() / 8;
        timer_->SetInterval(static_cast<std::uint32_t>(std::max(Milli_Seconds_per_Tick(), 0)));
        if (TraceEnabled)
            trace_line(SafeFormat(QStringLiteral("[set_bpm] MIDI_Ticks = %d, ticks/32 = %d, interval = %d"), MIDI_Ticks(),
                           Ticks_per_32nd(), int(timer_->Interval())));
    } catch (...) {
        // The timer goes back to its earlier state on both the throwing and the normal path.
        if (wasEnabled)
            timer_->SetEnabled(true);
        throw;
    }
    if (wasEnabled)
        timer_->SetEnabled(true);
}

void TMIDI_Player::stop_now()
{
    // Waits for a running callback; nothing here holds the engine lock.
    timer_->SetEnabled(false);
}

void TMIDI_Player::Timer_Callback(THiResTimer* Sender)
{
    // Only one callback runs at a time; an overlapping tick returns at once and does not advance
    // FMIDI_Ticks.
    if (inside_callback.exchange(true))
        return;
    std::lock_guard lock(lock_);
    try {
        if (FMIDI_Container)
            FMIDI_Container->SetCurrent_Time(Time_Unit());
        if (TraceEnabled)
            trace_write(SafeFormat(QStringLiteral("[callback] ms = %d, MIDI_Ticks = %d"), tick_count(), MIDI_Ticks()));
        check_ticks_per_32nd();
        const int perUnit = FTicks_per_32nd;
        // With 12 ticks per unit, ticks 0, 12 and 24 start units 0, 1 and 2 and fire the hooks,
        // ticks 11 and 23 end units 0 and 1 and play what is due, and the others only count.
        const int r = FMIDI_Ticks % perUnit;
        if (r == 0) {
            if (TraceEnabled)
                trace_line(SafeFormat(QStringLiteral(", mod %d = 0"), perUnit));
            if (FOnPrepare)
                FOnPrepare(FMIDI_Container, Time_Unit(), -1);
            if (FOnTimeChange)
                FOnTimeChange(this, Time_Unit(), -1);
        } else if (r == perUnit - 1) {
            if (TraceEnabled)
                trace_line(SafeFormat(QStringLiteral(", mod %d = %d"), perUnit, r));
            // Sender is null only from play_generate, so a generated run walks the events without
            // sending them.
            play_due_events(Time_Unit(), Sender != nullptr);
        } else if (TraceEnabled) {
            trace_line(QString());
        }
        ++FMIDI_Ticks;
        inside_callback = false;
    } catch (const EMIDI_Player&) {
        timer_->SetEnabled(false);
        inside_callback = false;
        throw;
    } catch (const std::exception& e) {
        timer_->SetEnabled(false);
        inside_callback = false;
        throw EMIDI_Player(player_error(error_class(e), QString::fromUtf8(e.what())));
    }
}

void TMIDI_Player::play_due_events(int time, bool sending)
{
    if (!FMIDI_Container)
        return;
    TMIDI_Container& c = *FMIDI_Container;
    TMIDI_Event* ev = c.Event(c.Current_Event());
    bool noteOnSeen = false;
    // The sync signal goes out once per batch, before its first event, and only if an event is
    // left.
    if (sending && ev && FMIDI_Res_Out)
        FMIDI_Res_Out->send_sync_signal();
    // Walks from Current_Event and stops at the first event later than time; any events after it
    // wait even if they are due.
    while (ev && ev->Time() <= static_cast<std::uint32_t>(time)) {
        if (TraceEnabled)
            trace_line(SafeFormat(QStringLiteral("[player]%12d %4d %2x %3d %3d"), tick_count(), int(ev->Time()),
                           int(ev->MIDI_Message()), int(ev->Data_Byte_1()), int(ev->Data_Byte_2())));
        // A tempo meta event (0xFF, 0x51) retunes the timer in the middle of the batch.
        if (is_note_on(*ev))
            noteOnSeen = true;
        else if (ev->MIDI_Message() == 0xFF && ev->Data_Byte_1() == 0x51)
            apply_tempo(ev->Text());
        TMIDI_Resources_Out* res = FMIDI_Res_Out;
        // A port the machine does not have is not playable, like a muted one.
        const bool playable = res && ev->Port() >= 0 && ev->Port() < res->Count()
                              && res->Cap(ev->Port(), ev->Channel()) == pcPlay;
        // Only channel messages (status below 0xF0) go to the port, each mirrored to the sync
        // output; meta and system events are only stepped over.
        if (playable && ev->MIDI_Message() < 0xF0 && sending) {
            res->send_MIDI_message(ev->Port(), ev->MIDI_Message(), ev->Data_Byte_1(), ev->Data_Byte_2());
            res->send_sync_message(ev->MIDI_Message(), ev->Data_Byte_1(), ev->Data_Byte_2());
        }
        c.SetCurrent_Event(c.Current_Event() + 1);
        ev = c.Event(c.Current_Event());
    }
    // In step mode the timer stops after the first batch that held a note-on; batches without one
    // keep stepping.
    if (noteOnSeen) {
        c.publish_command(cmd_Current_Event);
        if (stepping)
            timer_->SetEnabled(false);
    }
    // The end is checked after the batch, so the song ends in the first unit past its last event
    // time.
    if (c.Max_Time() < time) {
        if (FLoop)
            play_rewind();
        else
            play_stop();
    }
}

void TMIDI_Player::apply_tempo(const QByteArray& data)
{
    if (data.size() != 3) {
        SetBPM(120);
        return;
    }
    // Three bytes, high first: 07 A1 20 gives 500000 microseconds per quarter, and 60000000 /
    // 500000 is 120 BPM, rounded half to even.
    const int micro = static_cast<std::uint8_t>(data[0]) * 65536 + static_cast<std::uint8_t>(data[1]) * 256
                      + static_cast<std::uint8_t>(data[2]);
    if (micro == 0)
        throw EMIDI_Player(
            player_error(QStringLiteral("EZeroDivide"),
                         core::GetLangText(QStringLiteral("midi.player.floatzero"),
                                           QStringLiteral("Floating point division by zero"))));
    SetBPM(static_cast<int>(RoundHalfEven(60000000.0 / micro)));
}

void TMIDI_Player::begin_playing()
{
    // Taken from the container on each start; FMIDI_Ticks is left as it is, so the run begins at
    // tick 0 only after play_rewind or play_stop.
    FTicks_per_32nd = FMIDI_Container->Ticks_Per_Quarter() / 8;
    check_ticks_per_32nd();
    playing = true;
    stepping = false;
    FMIDI_Container->SetCurrent_Event(0);
    inside_callback = false;
}

void TMIDI_Player::play_start()
{
    {
        std::lock_guard lock(lock_);
        begin_playing();
        if (TraceEnabled)
            trace_line(SafeFormat(QStringLiteral("[play_start] ms = %d, microspq = %d"), tick_count(),
                           FMIDI_Container->Micro_SPQ()));
        timer_->SetInterval(static_cast<std::uint32_t>(std::max(Milli_Seconds_per_Tick(), 0)));
    }
    // Enabled after the lock is released, since a callback may then start and take the lock.
    timer_->SetEnabled(true);
    if (TraceEnabled)
        trace_line(SafeFormat(QStringLiteral("[play_start] ticks/q = %d, MIDI_Ticks = %d, ticks/32 = %d, interval = %d"),
                       FMIDI_Container->Ticks_Per_Quarter(), MIDI_Ticks(), Ticks_per_32nd(),
                       int(timer_->Interval())));
}

void TMIDI_Player::play_pause()
{
    // Stopped before the lock, waiting out a running callback; then every sounding note is
    // switched off.
    timer_->SetEnabled(false);
    std::lock_guard lock(lock_);
    if (FMIDI_Res_Out)
        FMIDI_Res_Out->notes_off();
}

void TMIDI_Player::play_step()
{
    {
        std::lock_guard lock(lock_);
        // A player that never played steps at its song's tempo instead of
        // failing on no ticks per unit.
        if (FTicks_per_32nd == 0 && FMIDI_Container) {
            FTicks_per_32nd = FMIDI_Container->Ticks_Per_Quarter() / 8;
            timer_->SetInterval(static_cast<std::uint32_t>(std::max(Milli_Seconds_per_Tick(), 0)));
        }
        check_ticks_per_32nd();
        // Cleared again only by begin_playing, so later steps stay in step mode.
        stepping = true;
    }
    timer_->SetEnabled(true);
}

void TMIDI_Player::play_rewind()
{
    std::lock_guard lock(lock_);
    // The timer keeps running; the recursive lock lets play_due_events and play_stop call this
    // while holding it.
    FMIDI_Ticks = 0;
    if (FMIDI_Container)
        FMIDI_Container->SetCurrent_Event(0);
}

void TMIDI_Player::play_stop()
{
    trace_line(QStringLiteral(">>TMIDI_Player.play_stop"));
    trace_line(QStringLiteral("stopped"));
    const bool wasEnabled = timer_->Enabled();
    timer_->SetEnabled(false);
    std::lock_guard lock(lock_);
    if (FMIDI_Container)
        FMIDI_Container->Reset();
    playing = false;
    play_rewind();
    // Notes off and resynchronizing happen only if the timer had been running.
    if (FMIDI_Res_Out && wasEnabled) {
        FMIDI_Res_Out->notes_off();
        FMIDI_Res_Out->synchronize(false);
    }
}

void TMIDI_Player::play_generate()
{
    {
        std::lock_guard lock(lock_);
        begin_playing();
    }
    // On the calling (GUI) thread: one pass of the event loop a tick lets a
    // user's command stop it.
    while (playing) {
        Timer_Callback(nullptr);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
}

void TMIDI_Player::patch_change(int track, TMIDI_Range id, std::int8_t patch)
{
    std::lock_guard lock(lock_);
    if (FMIDI_Res_Out)
        FMIDI_Res_Out->send_MIDI_message(track, static_cast<std::uint8_t>(0xC0 + id - 1),
                                         static_cast<std::uint8_t>(patch), 0);
}

void TMIDI_Player::report_error(const QString& message)
{
    // On the timer thread: the message goes to the GUI thread, and is dropped
    // with the player if that is gone first.
    PostToApplication([this, alive = std::weak_ptr<int>(alive_), message] {
        if (!alive.lock())
            return;
        if (onError_)
            onError_(message);
        else
            ShowMessage(MsgKind::Error, QString(), message);
    });
}

// ---- recorder

TMIDI_Recorder::TMIDI_Recorder(TMSC_Component* AOwner) : TMSC_Component(AOwner)
{
}

void TMIDI_Recorder::Notification(QObject* AComponent, TOperation Operation)
{
    // Clears the pointer once the input resources are removed, so recording and the input hook no
    // longer reach any port.
    if (Operation == opRemove && qobject_cast<TMIDI_Resources_In*>(AComponent))
        FMIDI_Res_In = nullptr;
}

void TMIDI_Recorder::SetRecording(bool v)
{
    // The flag is stored even with no input resources; ports that are not open are skipped, and a
    // port opened later is not started by this call.
    FRecording = v;
    if (!FMIDI_Res_In)
        return;
    for (int p = 0; p < FMIDI_Res_In->Count(); ++p) {
        TMIDI_Device_Input* device = FMIDI_Res_In->InPort(p);
        if (device->Status() != misOpen)
            continue;
        if (v)
            device->Start();
        else
            device->Stop();
    }
}

void TMIDI_Recorder::SetOnMidiInput(const TOnMidiInput& handler)
{
    // Without input resources the handler is dropped, not kept for later.
    if (FMIDI_Res_In)
        FMIDI_Res_In->SetOnMidiInput(handler);
}

} // namespace pulvex
