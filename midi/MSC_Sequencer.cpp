/*
 * Runs the sequencer: it builds the container, output ports, player, recorder and controller
 * table, and drives playback and recording through SetStatus. Calls that touch the container take
 * the player's engine lock. Recorded input is stored in the container and echoed to the output
 * ports marked in the thru matrix. Name files fill 128-entry tables for patches, drums and
 * controllers, and each loader stops at its first line it cannot use.
 */
#include "midi/MSC_Sequencer.h"

#include "platform/core/Cp1251.h"
#include "platform/core/RtlText.h"
#include "platform/core/TextLines.h"

#include <QFile>

#include <functional>

namespace pulvex {

const QStringList& Event_List_Titles()
{
    static const QStringList titles = {QStringLiteral("Time"),   QStringLiteral("Track"),  QStringLiteral("Channel"),
                                       QStringLiteral("Event"),  QStringLiteral("Data 1"), QStringLiteral("Data 2"),
                                       QStringLiteral("Text")};
    return titles;
}

// For example, "0 [001] Grand" split at " " yields "0" and leaves "[001] Grand". An empty line
// yields an empty field.
QString split_field(QString& line, const QString& separator)
{
    const qsizetype at = line.indexOf(separator);
    if (at < 0) {
        const QString field = Trim(line);
        line.clear();
        return field;
    }
    const QString field = Trim(line.left(at));
    line = Trim(line.mid(at + separator.size()));
    return field;
}

namespace {

// The lines of a name file up to the point where only white space is left.
QStringList name_file_lines(const QString& file_name)
{
    // A file that cannot be opened gives no lines, so the load stores nothing.
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return SplitTextLines(TrimRight(FromCp1251(file.readAll())));
}

// A line that is not understood ends the load; what was stored stays.
void load_names(const QString& file_name, const std::function<bool(int index, QString& line)>& store)
{
    const QStringList lines = name_file_lines(file_name);
    for (int k = 0; k < lines.size(); ++k) {
        QString line = lines[k];
        if (!store(k, line))
            return;
    }
}

// Accepts only integers in 0..127, the bounds of the name tables.
bool slot_number(const QString& text, int& slot)
{
    // A slot outside the table would be written past its end.
    return TryStrToInt(text, slot) && slot >= 0 && slot < 128;
}

} // namespace

TMIDI_Sequencer::TMIDI_Sequencer(TMSC_Component* AOwner) : TMSC_Component(AOwner)
{
    FStatus = seq_Stop;
    // The container is created before the player and recorder because both are handed a pointer to
    // it.
    FMIDI_Container = std::make_unique<TMIDI_Container>();
    FMIDI_Res_Out = new TMIDI_Resources_Out(this);
    FMIDI_Player = new TMIDI_Player(this);
    FMIDI_Recorder = new TMIDI_Recorder(this);
    FMIDI_Controllers = std::make_unique<TController_Holder>();
    FMIDI_Player->SetMIDI_Res_Out(FMIDI_Res_Out);
    FMIDI_Player->SetMIDI_Container(FMIDI_Container.get());
    FMIDI_Recorder->SetMIDI_Res_In(FMIDI_Res_In);
    FMIDI_Recorder->SetMIDI_Container(FMIDI_Container.get());
    FMIDI_Recorder->SetOnMidiInput([this](QObject* sender) { on_midi_input(sender); });
    // Reset goes through SetStatus, so it must come after the player and recorder exist.
    Reset();
}

TMIDI_Sequencer::~TMIDI_Sequencer()
{
    // Playback is stopped before anything it uses is destroyed. The container goes last because
    // the player and recorder hold pointers to it.
    FMIDI_Player->stop_now();
    FMIDI_Controllers.reset();
    delete FMIDI_Recorder;
    FMIDI_Recorder = nullptr;
    delete FMIDI_Player;
    FMIDI_Player = nullptr;
    delete FMIDI_Res_Out;
    FMIDI_Res_Out = nullptr;
    delete FMIDI_Res_In;
    FMIDI_Res_In = nullptr;
    FMIDI_Container.reset();
}

void TMIDI_Sequencer::SetBeats(int v)
{
    std::lock_guard lock(Engine_Lock());
    FMIDI_Container->SetBeats(v);
}

void TMIDI_Sequencer::SetRythm(int v)
{
    std::lock_guard lock(Engine_Lock());
    FMIDI_Container->SetRythm(v);
}

void TMIDI_Sequencer::SetKey(TMIDI_Key_Signature k)
{
    std::lock_guard lock(Engine_Lock());
    FMIDI_Container->SetKey(k);
}

void TMIDI_Sequencer::SetMajor(bool m)
{
    std::lock_guard lock(Engine_Lock());
    FMIDI_Container->SetMajor(m);
}

void TMIDI_Sequencer::SetMax_Time(int t)
{
    std::lock_guard lock(Engine_Lock());
    FMIDI_Container->SetMax_Time(t);
}

// Each case sets FStatus itself. Rewind moves the player without changing FStatus, and Step
// reports Step only while play_step runs before settling on Pause.
void TMIDI_Sequencer::SetStatus(TSequencer_Status value)
{
    TMIDI_Player& player = *FMIDI_Player;
    TMIDI_Recorder& recorder = *FMIDI_Recorder;
    // The player takes the engine lock itself; holding it here would make the
    // timer's disabling wait for a callback that waits for the lock.
    auto trace = [this](bool on) {
        std::lock_guard lock(Engine_Lock());
        FMIDI_Container->SetTrace(on);
    };
    switch (value) {
    case seq_Play:
        FStatus = seq_Play;
        if (recorder.Recording())
            recorder.SetRecording(false);
        trace(true);
        player.play_start();
        break;
    case seq_Pause:
        trace(false);
        FStatus = seq_Pause;
        player.play_pause();
        break;
    case seq_Step:
        trace(true);
        FStatus = seq_Step;
        player.play_step();
        FStatus = seq_Pause;
        break;
    case seq_Record:
        trace(false);
        FStatus = seq_Record;
        if (player.is_playing())
            player.play_stop();
        recorder.SetRecording(true);
        break;
    case seq_Rewind:
        player.play_rewind();
        break;
    case seq_Stop:
        trace(false);
        if (player.is_playing() || player.is_pausing())
            player.play_stop();
        if (recorder.Recording())
            recorder.SetRecording(false);
        FStatus = seq_Stop;
        break;
    case seq_Generate:
        FStatus = seq_Generate;
        if (recorder.Recording())
            recorder.SetRecording(false);
        trace(true);
        player.play_generate();
        break;
    }
}

void TMIDI_Sequencer::Reset()
{
    SetStatus(seq_Stop);
    std::lock_guard lock(Engine_Lock());
    // The matrix is rebuilt, all false, only when both directions have ports; otherwise its
    // previous contents stay.
    if (Port_In_Count() > 0 && Port_Out_Count() > 0)
        MIDI_Thru.assign(static_cast<std::size_t>(Port_In_Count()),
                         std::vector<bool>(static_cast<std::size_t>(Port_Out_Count()), false));
    FMIDI_Container->Clear();
}

void TMIDI_Sequencer::load_patch_names(const QString& file_name)
{
    // A line such as "0 [001] Grand" is read as slot 0. Its text after the first "]" becomes the
    // name, here "Grand".
    load_names(file_name, [this](int, QString& line) {
        int slot = 0;
        if (!slot_number(split_field(line, QStringLiteral(" ")), slot))
            return false;
        split_field(line, QStringLiteral("]"));
        FInstrument_Name[static_cast<std::size_t>(slot)] = line;
        return true;
    });
}

void TMIDI_Sequencer::load_drum_names(const QString& file_name)
{
    // The slot is read from a copy, so the line itself is stored, trimmed.
    load_names(file_name, [this](int, QString& line) {
        QString copy = line;
        int slot = 0;
        if (!slot_number(split_field(copy, QStringLiteral("=")), slot))
            return false;
        FDrum_Name[static_cast<std::size_t>(slot)] = Trim(line);
        return true;
    });
}

void TMIDI_Sequencer::load_ctrl_names(const QString& file_name)
{
    // Here the slot is the line's position, so only the first 128 lines count. A line without "]"
    // stores an empty name, because split_field empties the line.
    load_names(file_name, [this](int k, QString& line) {
        if (k >= 128)
            return false;
        split_field(line, QStringLiteral("]"));
        FController_Name[static_cast<std::size_t>(k)] = line;
        return true;
    });
}

void TMIDI_Sequencer::LoadFromFile(const QString& file_name, QStringList* raw_copy)
{
    std::lock_guard lock(Engine_Lock());
    FMIDI_Container->LoadFromFile(file_name, raw_copy);
}

void TMIDI_Sequencer::SaveToFile(const QString& file_name)
{
    std::lock_guard lock(Engine_Lock());
    FMIDI_Container->SaveToFile(file_name);
}

void TMIDI_Sequencer::connect_MIDI_thru(int from, int towards, bool setting)
{
    // Indices outside either port count, or outside the current matrix, are ignored without error.
    if (from < 0 || from >= Port_In_Count() || towards < 0 || towards >= Port_Out_Count())
        return;
    if (static_cast<std::size_t>(from) >= MIDI_Thru.size()
        || static_cast<std::size_t>(towards) >= MIDI_Thru[static_cast<std::size_t>(from)].size())
        return;
    MIDI_Thru[static_cast<std::size_t>(from)][static_cast<std::size_t>(towards)] = setting;
}

int TMIDI_Sequencer::append_event(std::unique_ptr<TMIDI_Event> event)
{
    std::lock_guard lock(Engine_Lock());
    return FMIDI_Container->store_event(std::move(event));
}

// Stores through the same store_event call as append_event and returns its result.
int TMIDI_Sequencer::insert_event(std::unique_ptr<TMIDI_Event> event)
{
    std::lock_guard lock(Engine_Lock());
    return FMIDI_Container->store_event(std::move(event));
}

void TMIDI_Sequencer::on_midi_input(QObject* Sender)
{
    auto* device = qobject_cast<TMIDI_Device_Input*>(Sender);
    if (!device)
        return;
    // Recording is rechecked before each message, so stopping the recorder leaves the rest queued.
    while (FMIDI_Recorder->Recording() && device->MessageCount() > 0) {
        std::unique_ptr<TMIDI_Event> event = device->GetMidiEvent();
        if (!event)
            return;
        std::lock_guard lock(Engine_Lock());
        // The copy is taken before ownership moves into the container, so the thru sends can still
        // read the event.
        const TMIDI_Event copy = *event;
        if (FMIDI_Container)
            FMIDI_Container->store_event(std::move(event));
        if (Port_In_Count() > 0 && Port_Out_Count() > 0) {
            // The row is chosen by the sender's device ID; at() throws if that ID is outside the
            // matrix.
            const auto& row = MIDI_Thru.at(static_cast<std::size_t>(device->DeviceID()));
            for (int p = 0; p < Port_Out_Count() && static_cast<std::size_t>(p) < row.size(); ++p)
                if (row[static_cast<std::size_t>(p)])
                    FMIDI_Res_Out->send_MIDI_message_to_port(p, copy);
        }
    }
}

} // namespace pulvex
