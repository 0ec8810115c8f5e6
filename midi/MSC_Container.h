#pragma once
// One song: MIDI events in time order (time counted in 32nd notes), per-channel
// counts and names, tempo, time signature and key, and the playback position.
#include "midi/MSC_Definitions.h"
#include "midi/MSC_Event_List.h"
#include "midi/MSC_Publisher.h"

#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace pulvex {

using TReal_Array = std::vector<double>;

// Commands the container publishes.
enum : int {
    cmd_Cleared = 0x7FFFFFFA,
    cmd_Current_Event = 0x7FFFFFFB,
    cmd_Inserted = 0x7FFFFFFC,
    cmd_Load_End = 0x7FFFFFFD,
    cmd_Load_Start = 0x7FFFFFFE,
};

class TMIDI_Container : public TPublisher {
public:
    TMIDI_Container();
    ~TMIDI_Container() override;

    int Beats() const { return FBeats; }
    void SetBeats(int v) { FBeats = static_cast<std::uint8_t>(v); }
    int Rythm() const { return FDenominator; }
    void SetRythm(int v) { FDenominator = static_cast<std::uint8_t>(v); }
    TMIDI_Key_Signature Key() const { return FKey; }
    void SetKey(TMIDI_Key_Signature k) { FKey = k; }
    bool Major() const { return FMajor; }
    void SetMajor(bool m) { FMajor = m; }
    int Sharps() const { return FSharps; }
    int Max_Time() const { return FMax_Time; }
    void SetMax_Time(int t) { FMax_Time = t; }
    bool Changed() const { return FChanged; }
    void SetChanged(bool c) { FChanged = c; }
    int Count() const { return Event_List.size(); }
    int Last_Index() const { return FLast_Index; }
    int Command() const { return FCommand; }
    bool Trace() const { return FTrace; }
    void SetTrace(bool t) { FTrace = t; }
    int Slice_Begin() const { return FSlice_Begin; }
    int Slice_End() const { return FSlice_End; }
    int Current_Time() const { return FCurrent_Time; }
    void SetCurrent_Time(int t) { FCurrent_Time = t; }
    int Current_Event() const { return FCurrent_Event; }
    void SetCurrent_Event(int e);
    int Milli_Seconds_Per_Tick() const;
    void SetMilli_Seconds_Per_Tick(int v);
    int Micro_SPQ() const { return FMicro_SPQ; }
    void SetMicro_SPQ(int v) { FMicro_SPQ = v; }
    int Ticks_Per_Quarter() const { return FTicks_per_Quarter; }
    void SetTicks_Per_Quarter(int v) { FTicks_per_Quarter = v; }
    int Division() const { return FDivision; }
    void SetDivision(int v) { FDivision = v; }
    int BPM() const;
    void SetBPM(int v);
    int qn32() const { return Fqn32; }

    int Track_Count(int channel) const { return FTrack_Count.at(static_cast<std::size_t>(channel - 1)); }
    int Voice_Count(int channel) const { return FVoice_Count.at(static_cast<std::size_t>(channel - 1)); }
    QString Track_Name(int channel) const { return FTrack_Name.at(static_cast<std::size_t>(channel - 1)); }
    void SetTrack_Name(int channel, const QString& name) { FTrack_Name.at(static_cast<std::size_t>(channel - 1)) = name; }
    // Null outside 0 .. Count - 1.
    TMIDI_Event* Event(int index) const;

    void Clear();
    void Reset();
    QString status() const;
    double time_to_seconds(int time) const;
    int n_tracks() const;
    void publish_command(int published_command);
    void assign_events(std::vector<std::unique_ptr<TMIDI_Event>> events);
    void get_vectors(int channel, TReal_Array& n, TReal_Array& d, TReal_Array& s, TReal_Array& t) const;
    void handle_event(const TMIDI_Event& ev);
    int store_event(std::unique_ptr<TMIDI_Event> ev);
    int add_event(std::unique_ptr<TMIDI_Event> ev);
    std::unique_ptr<TMIDI_Event> remove_event(int index);
    int find_duration(const TMIDI_Event& ev, int pos) const;
    int set_max_time_to_container();
    void LoadFromFile(const QString& file_name, QStringList* raw_copy = nullptr);
    void SaveToFile(const QString& file_name);

private:
    int insertion_point(const TMIDI_Event& ev, bool& equal) const;
    int insert_at(int index, std::unique_ptr<TMIDI_Event> ev);

    std::uint8_t FBeats = 4;
    std::uint8_t FDenominator = 4;
    TMIDI_Key_Signature FKey = 0;
    bool FMajor = true;
    int FSharps = 0;
    bool FChanged = false;
    int FSlice_Begin = 0, FSlice_End = 0;
    int FLast_Index = 0;
    int FCommand = 0;
    bool FTrace = false;
    int FCurrent_Event = 0;
    int FCurrent_Time = 0;
    int FMax_Time = 0;
    int FMicro_SPQ = 500000;
    int FTicks_per_Quarter = 32;
    int FDivision = 0;
    std::array<int, 16> FTrack_Count{};
    std::array<int, 16> FVoice_Count{};
    std::array<QString, 16> FTrack_Name;
    std::uint32_t last_time = 0;
    TEvent_List Event_List;
    int Fqn32 = 0;
    // True while the list is in time order (only add_event can break it): the
    // insertion point is then found by halving instead of walking from the last one.
    bool sorted_ = true;
    // True while every same-time group has its note-ons last, as store_event keeps it
    // (only add_event can break it): the place among the group is then found by halving.
    bool grouped_ = true;
};

} // namespace pulvex
