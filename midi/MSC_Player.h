#pragma once
// Playing a container on the output ports, paced by our periodic timer, and
// switching the input ports' recording on and off.
#include "midi/MSC_Container.h"
#include "midi/MSC_HiResTimer.h"
#include "midi/MSC_Resources.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace pulvex {

class EMIDI_Player : public std::runtime_error {
public:
    explicit EMIDI_Player(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Sender: the player for OnTimeChange, the container for OnPrepare.
using TTime_Change_Event = std::function<void(void* Sender, int time, int current_event)>;
using TOnMidiInput = TNotifyEvent;

enum TOperation { opInsert, opRemove };

// The engine's one lock: a timer callback runs under it, and the GUI thread
// takes it to touch the container, the port capabilities or the player's
// state. Nobody waits for a callback while holding it.
using TEngine_Lock = std::recursive_mutex;

class TMIDI_Player : public TMSC_Component {
    Q_OBJECT
public:
    explicit TMIDI_Player(TMSC_Component* AOwner = nullptr);
    ~TMIDI_Player() override;

    void Notification(QObject* AComponent, TOperation Operation);

    TEngine_Lock& Engine_Lock() const { return lock_; }

    int Ticks_per_32nd() const { return FTicks_per_32nd; }
    void SetTicks_per_32nd(int v) { FTicks_per_32nd = v; }
    int MIDI_Ticks() const { return FMIDI_Ticks; }
    void SetMIDI_Ticks(int v) { FMIDI_Ticks = v; }
    // 0 while there are no ticks per unit (a fresh player).
    int Time_Unit() const;
    int Milli_Seconds_per_Tick() const;
    void SetMilli_Seconds_per_Tick(int v);
    void SetBPM(int v);
    bool Loop() const { return FLoop; }
    void SetLoop(bool v) { FLoop = v; }
    TMIDI_Container* MIDI_Container() const { return FMIDI_Container; }
    void SetMIDI_Container(TMIDI_Container* c) { FMIDI_Container = c; }
    TMIDI_Resources_Out* MIDI_Res_Out() const { return FMIDI_Res_Out; }
    void SetMIDI_Res_Out(TMIDI_Resources_Out* r) { FMIDI_Res_Out = r; }
    TTime_Change_Event OnTimeChange() const { return FOnTimeChange; }
    void SetOnTimeChange(TTime_Change_Event e) { FOnTimeChange = std::move(e); }
    TTime_Change_Event OnPrepare() const { return FOnPrepare; }
    void SetOnPrepare(TTime_Change_Event e) { FOnPrepare = std::move(e); }
    THiResTimer& Timer() { return *timer_; }

    // Where an error of a callback on the timer thread goes, on the GUI thread.
    // Unset, it is shown in the program's standard error box.
    void SetOnError(std::function<void(const QString& message)> hook) { onError_ = std::move(hook); }

    void stop_now();
    void Timer_Callback(THiResTimer* Sender);
    void Timer_Direct(THiResTimer*) {}
    void play_start();
    void play_stop();
    void play_pause();
    void play_step();
    void play_rewind();
    void play_generate();
    bool is_playing() const { return playing; }
    bool is_pausing() const { return !timer_->Enabled(); }
    void patch_change(int track, TMIDI_Range id, std::int8_t patch);

private:
    void play_due_events(int time, bool sending);
    void apply_tempo(const QByteArray& data);
    void check_ticks_per_32nd() const;
    // What starting and generating share; under the engine lock.
    void begin_playing();
    void report_error(const QString& message);

    TMIDI_Container* FMIDI_Container = nullptr;
    TMIDI_Resources_Out* FMIDI_Res_Out = nullptr;
    bool FLoop = false;
    std::atomic<int> FTicks_per_32nd{0};
    std::atomic<int> FMIDI_Ticks{0};
    TTime_Change_Event FOnTimeChange;
    TTime_Change_Event FOnPrepare;
    std::unique_ptr<THiResTimer> timer_;
    std::atomic<bool> playing{false}, stepping{false}, inside_callback{false};
    std::function<void(const QString&)> onError_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // gone with the player
    mutable TEngine_Lock lock_;
};

class TMIDI_Recorder : public TMSC_Component {
    Q_OBJECT
public:
    explicit TMIDI_Recorder(TMSC_Component* AOwner = nullptr);

    void Notification(QObject* AComponent, TOperation Operation);

    bool Recording() const { return FRecording; }
    void SetRecording(bool v);
    TMIDI_Container* MIDI_Container() const { return FMIDI_Container; }
    void SetMIDI_Container(TMIDI_Container* c) { FMIDI_Container = c; }
    TMIDI_Resources_In* MIDI_Res_In() const { return FMIDI_Res_In; }
    void SetMIDI_Res_In(TMIDI_Resources_In* r) { FMIDI_Res_In = r; }
    void SetOnMidiInput(const TOnMidiInput& handler);

private:
    TMIDI_Container* FMIDI_Container = nullptr;
    TMIDI_Resources_In* FMIDI_Res_In = nullptr;
    bool FRecording = false;
};

} // namespace pulvex
