/*
 * Holds a MIDI song as a time-ordered list of owned events, together with the tempo, meter, key
 * and per-channel counts and names read from its meta events. store_event interprets an event's
 * meta data and then places it in time order. add_event only appends, recording whether time order
 * or same-time grouping was broken, which decides how later inserts search. Many changes end in
 * publish_command, which stores a command code and calls Publish for observers. Loading passes
 * this container to the MIDI file reader, and saving hands it to the writer.
 */
#include "midi/MSC_Container.h"

#include "midi/MSC_File.h"
#include "platform/core/Cp1251.h"
#include "platform/core/RtlText.h"
#include "platform/core/SafeFormat.h"

#include <algorithm>

namespace pulvex {

TMIDI_Container::TMIDI_Container()
{
    Clear();
}

TMIDI_Container::~TMIDI_Container()
{
    Clear();
}

TMIDI_Event* TMIDI_Container::Event(int index) const
{
    // An out-of-range index gives null rather than failing.
    if (index < 0 || index >= Count())
        return nullptr;
    return Event_List.at(index);
}

void TMIDI_Container::SetCurrent_Event(int e)
{
    FCurrent_Event = e;
    publish_command(cmd_Current_Event);
}

// A tempo or a tick rate of 0 comes only from a damaged file; it reads as 0
// instead of dividing by zero, and the player refuses to start on it.
int TMIDI_Container::BPM() const
{
    if (FMicro_SPQ == 0)
        return 0;
    // The default of 500000 µs per quarter gives 60000000 / 500000 = 120 BPM. RoundHalfEven rounds
    // exact halves to the even neighbour.
    return static_cast<int>(RoundHalfEven(60000000.0 / FMicro_SPQ));
}

void TMIDI_Container::SetBPM(int v)
{
    // A value of 0 leaves the tempo unchanged.
    if (v == 0)
        return;
    // For example, 90 BPM gives 666666.67, which is stored as 666667.
    FMicro_SPQ = static_cast<int>(RoundHalfEven(60000000.0 / v));
    trace_line(SafeFormat(QStringLiteral("[MIDI_Container.set_bpm] micro_spq = %d, mspq = %d, value = %d"), FMicro_SPQ,
                   60000000, v));
}

int TMIDI_Container::Milli_Seconds_Per_Tick() const
{
    if (FTicks_per_Quarter == 0)
        return 0;
    // With the defaults, 500 ms / 32 ticks = 15.625, which rounds to 16.
    return static_cast<int>(RoundHalfEven(FMicro_SPQ / 1000.0 / FTicks_per_Quarter));
}

void TMIDI_Container::SetMilli_Seconds_Per_Tick(int v)
{
    // This is the getter's inverse but without rounding: 16 ms at 32 ticks stores 512000, not
    // 500000. Negative values are ignored.
    if (v >= 0)
        FMicro_SPQ = v * FTicks_per_Quarter * 1000;
}

void TMIDI_Container::Clear()
{
    Event_List.clear();
    sorted_ = true;
    grouped_ = true;
    // Channels are numbered 1–16 and stored at index channel − 1. Each default name is the channel
    // number.
    for (int c = 1; c <= 16; ++c) {
        FVoice_Count[static_cast<std::size_t>(c - 1)] = 0;
        FTrack_Count[static_cast<std::size_t>(c - 1)] = 0;
        FTrack_Name[static_cast<std::size_t>(c - 1)] = SafeFormat(QStringLiteral("%d"), c);
    }
    Reset();
    // The defaults are 120 BPM, 4/4 time, 32 ticks per quarter and C major (key 0).
    FMicro_SPQ = 500000;
    FBeats = 4;
    FDenominator = 4;
    FTicks_per_Quarter = 32;
    FKey = 0;
    FMajor = true;
    FChanged = false;
    publish_command(cmd_Cleared);
}

void TMIDI_Container::Reset()
{
    FLast_Index = 0;
    last_time = 0;
    FCurrent_Time = 0;
}

QString TMIDI_Container::status() const
{
    return SafeFormat(QStringLiteral("µsec/quart = %d, Milsec/tick = %d, ticks/quart = %d, BPM = %d "), FMicro_SPQ,
               Milli_Seconds_Per_Tick(), FTicks_per_Quarter, BPM());
}

double TMIDI_Container::time_to_seconds(int time) const
{
    // With the defaults, 16 ms × 32 / 8 = 64 ms per time unit, so time 10 is 0.64 s.
    return Milli_Seconds_Per_Tick() * (FTicks_per_Quarter / 8.0) * time / 1000.0;
}

int TMIDI_Container::n_tracks() const
{
    // A channel counts as a track once it has at least one stored event.
    return static_cast<int>(std::count_if(FTrack_Count.begin(), FTrack_Count.end(), [](int n) { return n > 0; }));
}

void TMIDI_Container::publish_command(int published_command)
{
    FCommand = published_command;
    Publish();
}

void TMIDI_Container::assign_events(std::vector<std::unique_ptr<TMIDI_Event>> events)
{
    // The container takes ownership of the events, and each one is placed in time order with its
    // meta data applied.
    Clear();
    for (auto& e : events)
        store_event(std::move(e));
}

void TMIDI_Container::get_vectors(int channel, TReal_Array& n, TReal_Array& d, TReal_Array& s, TReal_Array& t) const
{
    const int count = Track_Count(channel);
    // A channel with fewer than two events leaves all four arrays as they were.
    if (count < 2)
        return;
    n.assign(static_cast<std::size_t>(count), 0);
    d.assign(static_cast<std::size_t>(count), 0);
    s.assign(static_cast<std::size_t>(count), 0);
    t.assign(static_cast<std::size_t>(count), 0);
    std::size_t i = 0;
    // The arrays are sized by the channel's event count and then cut down to the number of
    // note-ons found.
    for (int k = 0; k < Count() && i < n.size(); ++k) {
        const TMIDI_Event& e = *Event_List.at(k);
        if (e.Channel() != channel || !is_note_on(e))
            continue;
        n[i] = e.Data_Byte_1();
        d[i] = find_duration(e, k + 1);
        s[i] = e.Data_Byte_2();
        t[i] = e.Time();
        ++i;
    }
    n.resize(i);
    d.resize(i);
    s.resize(i);
    t.resize(i);
}

void TMIDI_Container::handle_event(const TMIDI_Event& ev)
{
    // Only meta events, status 0xFF, change the container's settings.
    if (ev.MIDI_Message() != 0xFF)
        return;
    const QByteArray data = ev.Text();
    auto byte = [&data](int i) { return static_cast<std::uint8_t>(data.at(i)); };
    const int channel = ev.Channel();
    switch (ev.Data_Byte_1()) {
    case 0x03:
        SetTrack_Name(channel, FromCp1251(data));
        break;
    case 0x04:
        // The instrument name serves as the track name only when no name is set yet.
        if (Track_Name(channel).isEmpty())
            SetTrack_Name(channel, FromCp1251(data));
        break;
    case 0x51:
        FMicro_SPQ = 500000;
        if (data.size() == 3)
            FMicro_SPQ = byte(0) * 65536 + byte(1) * 256 + byte(2);
        break;
    case 0x58:
        FBeats = 4;
        FDenominator = 4;
        // Without all four bytes the tick rate and the 32nd notes per quarter are kept.
        if (data.size() == 4) {
            FBeats = byte(0);
            // The denominator is stored as a power of two: 2 gives 4 and 3 gives 8. Exponents of 8
            // or more become 0 rather than overflowing a byte.
            FDenominator = byte(1) >= 8 ? 0 : static_cast<std::uint8_t>(1u << byte(1));
            FTicks_per_Quarter = byte(2);
            Fqn32 = byte(3);
        }
        break;
    case 0x59:
        FKey = 0;
        FMajor = true;
        if (data.size() == 2) {
            const int sf = static_cast<std::int8_t>(byte(0));
            // The sharps or flats count maps to a pitch class by fifths. One sharp gives 7, and
            // one flat gives (−7 % 12 + 12) % 12 = 5. Counts beyond ±7 give 0.
            FKey = sf >= -7 && sf <= 7 ? ((7 * sf) % 12 + 12) % 12 : 0;
            // A mode byte of 0 means major.
            FMajor = byte(1) == 0;
        }
        break;
    default:
        break;
    }
}

int TMIDI_Container::insertion_point(const TMIDI_Event& ev, bool& equal) const
{
    const std::uint32_t t = ev.Time();
    const int n = Count();
    auto time = [this](int k) { return Event_List.at(k)->Time(); };
    if (sorted_) {
        // lower_bound finds the first event at or after t, so the result is the event before it.
        // For times 0, 10, 10, 20 and t = 10, it returns 0 with equal true.
        const int first = Event_List.lower_bound(t);
        equal = first < n && time(first) == t;
        return first - 1;
    }
    // After remove_event shortened the list the walk starts inside it.
    int k = std::clamp(FLast_Index, 0, n - 1);
    while (k < n - 1 && time(k) < t)
        ++k;
    equal = false;
    while (k >= 0 && time(k) >= t) {
        equal = time(k) == t;
        --k;
    }
    return k;
}

int TMIDI_Container::insert_at(int index, std::unique_ptr<TMIDI_Event> ev)
{
    last_time = ev->Time();
    Event_List.insert(index, std::move(ev));
    // FLast_Index records where the unsorted walk should start next time.
    FLast_Index = index;
    publish_command(cmd_Inserted);
    return index;
}

int TMIDI_Container::store_event(std::unique_ptr<TMIDI_Event> ev)
{
    handle_event(*ev);
    const int channel = ev->Channel();
    // The channel must be 1–16, since it indexes the 16-entry count arrays directly.
    ++FTrack_Count[static_cast<std::size_t>(channel - 1)];
    if (is_note_on(*ev))
        ++FVoice_Count[static_cast<std::size_t>(channel - 1)];
    if (Event_List.empty()) {
        last_time = ev->Time();
        Event_List.insert(0, std::move(ev));
        FLast_Index = 0;
        return 0;
    }
    bool equal = false;
    const int i = insertion_point(*ev, equal);
    // A new time, or a note-off at a time already present, goes in front of all events at that
    // time. Note-offs therefore come first in their group.
    if (!equal || is_note_off(*ev))
        return insert_at(i + 1, std::move(ev));
    const bool noteOn = is_note_on(*ev);
    if (sorted_ && grouped_) {
        // The walk below stops at the first note-on of the time or after its last event;
        // in a group that has its note-ons last, both are found by halving.
        const int end = Event_List.upper_bound(ev->Time());
        const int firstOn = Event_List.partition_point(i + 1, end, is_note_on);
        return insert_at(noteOn && firstOn < end ? firstOn + 1 : firstOn, std::move(ev));
    }
    // Walks the events at this time. A note-on goes just after the first note-on met, and any
    // other event goes just before it. If no note-on is met, the event goes after the last event
    // of that time.
    for (int j = i + 1;; ++j) {
        if (j >= Count())
            return insert_at(Count(), std::move(ev));
        const TMIDI_Event& at = *Event_List.at(j);
        if (at.Time() > ev->Time())
            return insert_at(j, std::move(ev));
        if (is_note_on(at))
            return insert_at(noteOn ? j + 1 : j, std::move(ev));
    }
}

int TMIDI_Container::add_event(std::unique_ptr<TMIDI_Event> ev)
{
    // Counts and meta data are not updated here. Clearing sorted_ or grouped_ makes store_event
    // fall back to linear walks.
    if (!Event_List.empty()) {
        const TMIDI_Event& last = *Event_List.back();
        if (ev->Time() < last.Time())
            sorted_ = false;
        else if (ev->Time() == last.Time() && is_note_on(last) && !is_note_on(*ev))
            grouped_ = false;
    }
    Event_List.insert(Count(), std::move(ev));
    return Count() - 1;
}

std::unique_ptr<TMIDI_Event> TMIDI_Container::remove_event(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Event_List.take(index);
}

int TMIDI_Container::find_duration(const TMIDI_Event& ev, int pos) const
{
    if (!is_note_on(ev))
        return 0;
    // Looks for the first note-off with the same note and port from pos onward. A note-on at 100
    // with its note-off at 164 lasts 64, and a note-on with no match lasts 0.
    for (int k = std::max(pos, 0); k < Count(); ++k) {
        const TMIDI_Event& e = *Event_List.at(k);
        if (is_note_off(e) && e.Data_Byte_1() == ev.Data_Byte_1() && e.Port() == ev.Port())
            return static_cast<int>(e.Time() - ev.Time());
    }
    return 0;
}

int TMIDI_Container::set_max_time_to_container()
{
    // An empty list throws, and the message reports index −1.
    if (Event_List.empty())
        throw EMSC_Error(SafeFormat(QStringLiteral("set_max_time_to_container: Non existing event: %d"), Count() - 1));
    FMax_Time = static_cast<int>(Event_List.back()->Time());
    return FMax_Time;
}

void TMIDI_Container::LoadFromFile(const QString& file_name, QStringList* raw_copy)
{
    Clear();
    publish_command(cmd_Load_Start);
    try {
        TMIDI_In_File reader(file_name);
        reader.load(this, raw_copy);
    } catch (...) {
        // Load_End is published on failure too, so observers always see an end before the
        // exception propagates.
        publish_command(cmd_Load_End);
        throw;
    }
    publish_command(cmd_Load_End);
}

void TMIDI_Container::SaveToFile(const QString& file_name)
{
    // The writer reads the container's current events and settings.
    TMIDI_Out_File writer(file_name);
    writer.save(*this);
}

} // namespace pulvex
