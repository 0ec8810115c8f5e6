/*
 * Declares the sequencer that ties one container, the output port table, a player, a recorder and
 * the controller table together. Its status enum selects what SetStatus asks of the player and
 * recorder. Song properties such as beats, key and maximum time read from the container and are
 * written under the engine lock. The patch-name tables hold 128 entries, one per slot.
 */
#pragma once
// The MIDI engine's top: one container, the output ports, a player, a recorder
// and the controller table, driven through a status machine; a thru matrix
// routes recorded input to output ports; name files for instruments, drums
// and controllers.
#include "midi/MSC_Controllers.h"
#include "midi/MSC_Player.h"

#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace pulvex {

// Rewind is accepted by SetStatus but never stored; Step is stored only during the step and then
// becomes Pause.
enum TSequencer_Status : std::uint8_t {
    seq_Play, seq_Pause, seq_Step, seq_Record, seq_Rewind, seq_Stop, seq_Generate
};

using TPatch_Names = std::array<QString, 128>;

// Titles of an event list's columns, in column order.
const QStringList& Event_List_Titles();

// The field before the first separator, trimmed; the line keeps the trimmed rest
// (becomes empty when there is no separator).
QString split_field(QString& line, const QString& separator);

class TMIDI_Sequencer : public TMSC_Component {
    Q_OBJECT
public:
    explicit TMIDI_Sequencer(TMSC_Component* AOwner = nullptr);
    ~TMIDI_Sequencer() override;

    TMIDI_Container* MIDI_Container() const { return FMIDI_Container.get(); }
    TMIDI_Resources_In* MIDI_Res_In() const { return FMIDI_Res_In; }
    TMIDI_Resources_Out* MIDI_Res_Out() const { return FMIDI_Res_Out; }
    TMIDI_Player* MIDI_Player() const { return FMIDI_Player; }
    TMIDI_Recorder* MIDI_Recorder() const { return FMIDI_Recorder; }
    TController_Holder* MIDI_Controllers() const { return FMIDI_Controllers.get(); }
    // The sequencer has no lock of its own; the player's engine lock guards the container.
    TEngine_Lock& Engine_Lock() const { return FMIDI_Player->Engine_Lock(); }

    TSequencer_Status Status() const { return FStatus; }
    void SetStatus(TSequencer_Status value);
    // Returns -1, not 0, when there is no input port table, so callers that test for "> 0" skip
    // input work.
    int Port_In_Count() const { return FMIDI_Res_In ? FMIDI_Res_In->Count() : -1; }
    int Port_Out_Count() const { return FMIDI_Res_Out ? FMIDI_Res_Out->Count() : -1; }
    int BPM() const { return FMIDI_Container->BPM(); }
    // Tempo goes through the player, unlike the other setters, which write the container under the
    // lock.
    void SetBPM(int v) { FMIDI_Player->SetBPM(v); }
    int Beats() const { return FMIDI_Container->Beats(); }
    void SetBeats(int v);
    int Rythm() const { return FMIDI_Container->Rythm(); }
    void SetRythm(int v);
    TMIDI_Key_Signature Key() const { return FMIDI_Container->Key(); }
    void SetKey(TMIDI_Key_Signature k);
    bool Major() const { return FMIDI_Container->Major(); }
    void SetMajor(bool m);
    int Max_Time() const { return FMIDI_Container->Max_Time(); }
    void SetMax_Time(int t);
    TTime_Change_Event OnTimeChange() const { return FMIDI_Player->OnTimeChange(); }
    void SetOnTimeChange(TTime_Change_Event e) { FMIDI_Player->SetOnTimeChange(std::move(e)); }
    TTime_Change_Event OnPrepare() const { return FMIDI_Player->OnPrepare(); }
    void SetOnPrepare(TTime_Change_Event e) { FMIDI_Player->SetOnPrepare(std::move(e)); }

    const TPatch_Names& Instrument_Names() const { return FInstrument_Name; }
    const TPatch_Names& Drum_Names() const { return FDrum_Name; }
    const TPatch_Names& Controller_Names() const { return FController_Name; }
    const std::vector<std::vector<bool>>& Thru() const { return MIDI_Thru; }

    void Reset();
    void load_patch_names(const QString& file_name);
    void load_drum_names(const QString& file_name);
    void load_ctrl_names(const QString& file_name);
    void LoadFromFile(const QString& file_name, QStringList* raw_copy = nullptr);
    void SaveToFile(const QString& file_name);
    void connect_MIDI_thru(int from, int towards, bool setting);
    int append_event(std::unique_ptr<TMIDI_Event> event);
    int insert_event(std::unique_ptr<TMIDI_Event> event);
    void on_midi_input(QObject* Sender);

private:
    // Owned here together with the controller table. The raw pointers below are deleted explicitly
    // in the destructor.
    std::unique_ptr<TMIDI_Container> FMIDI_Container;
    TMIDI_Resources_In* FMIDI_Res_In = nullptr;
    TMIDI_Resources_Out* FMIDI_Res_Out = nullptr;
    TMIDI_Player* FMIDI_Player = nullptr;
    TMIDI_Recorder* FMIDI_Recorder = nullptr;
    std::unique_ptr<TController_Holder> FMIDI_Controllers;
    TSequencer_Status FStatus = seq_Stop;
    TPatch_Names FInstrument_Name;
    TPatch_Names FDrum_Name;
    TPatch_Names FController_Name;
    // Rows are input ports and columns are output ports; true routes recorded input from that
    // input to that output.
    std::vector<std::vector<bool>> MIDI_Thru;
};

} // namespace pulvex
