/*
 * Checks the MIDI event container end to end: its defaults after clearing, where store_event
 * places each event by time and kind, the per-channel counters, the commands published to
 * subscribers, and how meta events set tempo, time signature, key and track names. It also checks
 * note vectors and durations, removal and appending, and the block-based TEvent_List against a
 * plain vector. The helpers ev and meta build owned events, and Commands records the container's
 * Command() on every publish. OrderByWalk is a separate model of the storing order, and the last
 * test requires the container to hold the very same event pointers, at the same positions, as that
 * model.
 */
#include "midi/MSC_Container.h"

#include "platform/core/Cp1251.h"

#include <QDir>

#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "MidiTestUtil.h"

using namespace pulvex;
using namespace pulvex::test;

namespace {

// The arguments come in the order (time, type, d1, d2, channel), but TMIDI_Event takes channel
// second, so the order is changed here; the channel defaults to 1.
std::unique_ptr<TMIDI_Event> ev(std::uint32_t t, int type, int d1, int d2, int channel = 1)
{
    return std::make_unique<TMIDI_Event>(t, channel, type, d1, d2);
}

// Each int becomes one payload byte through char, and the result is returned as the base event
// type so it can go straight into store_event. The time is left at its default, which is why Kind
// sets it afterwards.
std::unique_ptr<TMIDI_Event> meta(int type, std::initializer_list<int> data)
{
    QByteArray b;
    for (int x : data)
        b.append(char(x));
    return std::make_unique<TMeta_Event>(type, b);
}

// c must be set before Subscribe, because subscribing calls Update at once (see the publisher
// test) and Update reads c->Command(). Closing updates are skipped, so the container's own end
// adds nothing to seen.
struct Commands : ISubscribe {
    TMIDI_Container* c = nullptr;
    std::vector<int> seen;
    void Update(bool closing) override
    {
        if (!closing)
            seen.push_back(c->Command());
    }
};

} // namespace

// The tempo defaults are consistent with each other: 500000 µs per quarter is 60,000,000 / 500000
// = 120 BPM, and 500000 / 32 ticks gives 15625 µs per tick, which the container reports as 16 ms.
TEST(MidiContainer, ClearDefaults)
{
    TMIDI_Container c;
    EXPECT_EQ(c.Count(), 0);
    // A track with no name is named by its channel number as text.
    EXPECT_EQ(c.Track_Name(7), "7");
    EXPECT_EQ(c.Track_Name(16), "16");
    EXPECT_EQ(c.BPM(), 120);
    EXPECT_EQ(c.Milli_Seconds_Per_Tick(), 16);
    EXPECT_EQ(c.Micro_SPQ(), 500000);
    EXPECT_EQ(c.Beats(), 4);
    EXPECT_EQ(c.Rythm(), 4);
    EXPECT_EQ(c.Ticks_Per_Quarter(), 32);
    EXPECT_EQ(c.Key(), 0);
    EXPECT_TRUE(c.Major());
    EXPECT_EQ(c.Command(), cmd_Cleared);
    EXPECT_EQ(c.status(), QString::fromUtf8("µsec/quart = 500000, Milsec/tick = 16, ticks/quart = 32, BPM = 120 "));
    EXPECT_DOUBLE_EQ(c.time_to_seconds(8), 0.512);
    EXPECT_EQ(c.Event(0), nullptr);
    // Both an index past the end and a negative index give nullptr rather than throwing.
    EXPECT_EQ(c.Event(-1), nullptr);
}

// Each listing entry is time:status:data1 in decimal (0x90 is 144, 0x80 is 128, 0xB0 is 176).
// Trace of the three note-ons at 10: the second finds the first and goes right after it, at index
// 1. The third walks back over both and again lands right after the first note-on, giving 60, 67,
// 64.
TEST(MidiContainer, StoreOrders)
{
    struct Row {
        const char* what;
        std::vector<std::tuple<std::uint32_t, int, int, int>> events; // time, type, data 1, data 2
        std::vector<std::string> order;
    };
    const Row rows[] = {
        {"times 10, 5, 10", {{10, 0x90, 1, 1}, {5, 0x90, 2, 1}, {10, 0x90, 3, 1}},
         {"5:144:2", "10:144:1", "10:144:3"}},
        {"note-off before the note-on of its time", {{10, 0x90, 60, 100}, {10, 0x80, 61, 0}},
         {"10:128:61", "10:144:60"}},
        {"a velocity-0 note-on counts as note-off", {{10, 0x90, 60, 100}, {10, 0x90, 62, 0}},
         {"10:144:62", "10:144:60"}},
        {"controller before the note-on of its time", {{10, 0x90, 60, 100}, {10, 0xB0, 7, 90}},
         {"10:176:7", "10:144:60"}},
        {"second note-on right after the first",
         {{10, 0x90, 60, 100}, {10, 0x90, 64, 100}, {10, 0x90, 67, 100}},
         {"10:144:60", "10:144:67", "10:144:64"}},
        {"note-offs newer before older", {{10, 0x80, 60, 0}, {10, 0x80, 61, 0}, {10, 0x80, 62, 0}},
         {"10:128:62", "10:128:61", "10:128:60"}},
        {"others in arrival order, at the end without a note-on",
         {{10, 0xB0, 1, 0}, {10, 0xC0, 2, 0}, {20, 0x90, 9, 9}, {10, 0xB0, 3, 0}},
         {"10:176:1", "10:192:2", "10:176:3", "20:144:9"}},
        {"earlier than everything", {{10, 0x90, 1, 1}, {20, 0x90, 2, 1}, {0, 0x90, 3, 1}},
         {"0:144:3", "10:144:1", "20:144:2"}},
    };
    for (const Row& r : rows) {
        // A fresh container per row keeps one row's events and last-insert position from steering
        // the next row.
        TMIDI_Container c;
        for (auto [t, type, d1, d2] : r.events)
            c.store_event(ev(t, type, d1, d2));
        EXPECT_EQ(Listing(c), r.order) << r.what;
    }
}

TEST(MidiContainer, CountersAndCommands)
{
    TMIDI_Container c;
    Commands rec;
    rec.c = &c;
    c.Subscribe(&rec);
    // Subscribe has already published once on its own, so that entry is dropped before counting.
    rec.seen.clear();
    // The returned value is the index where the event landed. The next event at time 3 also
    // returns 0 because it goes in front of the one at 5.
    EXPECT_EQ(c.store_event(ev(5, 0x90, 60, 100, 10)), 0);
    EXPECT_TRUE(rec.seen.empty()) << "the first store publishes nothing";
    EXPECT_EQ(c.store_event(ev(3, 0x90, 60, 0, 10)), 0);
    EXPECT_EQ(c.store_event(meta(0x03, {'x'})), 0);
    c.SetCurrent_Event(1);
    c.Clear();
    // The first store is silent, and the next two each publish cmd_Inserted. SetCurrent_Event and
    // Clear each publish their own command.
    EXPECT_EQ(rec.seen, (std::vector<int>{cmd_Inserted, cmd_Inserted, cmd_Current_Event, cmd_Cleared}));

    c.store_event(ev(0, 0x90, 60, 100, 10));
    c.store_event(ev(0, 0x90, 62, 0, 10));
    c.store_event(ev(0, 0xB0, 7, 100, 2));
    c.store_event(meta(0x2F, {}));
    // Track_Count counts every event on the channel, while Voice_Count counts only note-ons with a
    // nonzero velocity. That is why channel 10 gives 2 and 1, and the controller on channel 2
    // gives 1 and 0.
    EXPECT_EQ(c.Track_Count(10), 2);
    EXPECT_EQ(c.Voice_Count(10), 1);
    EXPECT_EQ(c.Track_Count(2), 1);
    EXPECT_EQ(c.Voice_Count(2), 0);
    EXPECT_EQ(c.Track_Count(16), 1) << "meta events count under channel 16";
    // The three counted channels are 10, 2 and 16; 16 is where the meta event was counted.
    EXPECT_EQ(c.n_tracks(), 3);

    rec.seen.clear();
    const QString missing = QDir::tempPath() + QStringLiteral("/pulvex-no-such-file.mid");
    EXPECT_THROW(c.LoadFromFile(missing), EInOutError);
    // A failed load still publishes the clear and both ends of the load bracket before the
    // exception leaves.
    EXPECT_EQ(rec.seen, (std::vector<int>{cmd_Cleared, cmd_Load_Start, cmd_Load_End}));
    // rec is destroyed before c, and a container that is being destroyed tells its subscribers it
    // is closing, so rec has to leave first.
    c.Unsubscribe(&rec);
}

TEST(MidiContainer, MetaEvents)
{
    struct Row {
        const char* what;
        int type;
        std::vector<int> data;
        int micro, beats, rythm, tpq, qn32, key;
        bool major;
    };
    // The expected keys agree with sf × 7 taken mod 12: -3 → -21 ≡ 3, 7 → 49 ≡ 1 and -7 → -49 ≡
    // 11. An sf outside ±7 (9) and a payload shorter than two bytes leave the default of 0 and
    // major. A tempo payload shorter than three bytes, or a time signature shorter than four,
    // leaves all the defaults.
    const Row rows[] = {
        {"tempo", 0x51, {0x09, 0x27, 0xC0}, 600000, 4, 4, 32, 0, 0, true},
        {"tempo with 2 bytes", 0x51, {0x09, 0x27}, 500000, 4, 4, 32, 0, 0, true},
        {"6/8", 0x58, {6, 3, 24, 8}, 500000, 6, 8, 24, 8, 0, true},
        {"dd 8", 0x58, {3, 8, 24, 8}, 500000, 3, 0, 24, 8, 0, true},
        {"short time signature", 0x58, {6, 3}, 500000, 4, 4, 32, 0, 0, true},
        {"key -3 minor", 0x59, {0xFD, 1}, 500000, 4, 4, 32, 0, 3, false},
        {"key 7", 0x59, {7, 0}, 500000, 4, 4, 32, 0, 1, true},
        {"key -7", 0x59, {0xF9, 0}, 500000, 4, 4, 32, 0, 11, true},
        {"sf 9", 0x59, {9, 0}, 500000, 4, 4, 32, 0, 0, true},
        {"key with 1 byte", 0x59, {2}, 500000, 4, 4, 32, 0, 0, true},
    };
    for (const Row& r : rows) {
        TMIDI_Container c;
        QByteArray b;
        for (int x : r.data)
            b.append(char(x));
        c.store_event(std::make_unique<TMeta_Event>(r.type, b));
        EXPECT_EQ(c.Micro_SPQ(), r.micro) << r.what;
        EXPECT_EQ(c.Beats(), r.beats) << r.what;
        EXPECT_EQ(c.Rythm(), r.rythm) << r.what;
        EXPECT_EQ(c.Ticks_Per_Quarter(), r.tpq) << r.what;
        EXPECT_EQ(c.qn32(), r.qn32) << r.what;
        EXPECT_EQ(c.Key(), r.key) << r.what;
        EXPECT_EQ(c.Major(), r.major) << r.what;
    }
    TMIDI_Container c;
    // The name is stored as Cp1251 bytes and read back through Track_Name as the same text. Meta
    // events belong to channel 16.
    c.store_event(std::make_unique<TMeta_Event>(0x03, ToCp1251(QStringLiteral("Песня"))));
    EXPECT_EQ(c.Track_Name(16), "Песня");
    c.store_event(std::make_unique<TMeta_Event>(0x04, "Piano"));
    EXPECT_EQ(c.Track_Name(16), "Песня") << "the instrument names only a nameless track";
    // Emptying the name makes the track nameless again, so the next instrument event is allowed to
    // name it.
    c.SetTrack_Name(16, "");
    c.store_event(std::make_unique<TMeta_Event>(0x04, "Piano"));
    EXPECT_EQ(c.Track_Name(16), "Piano");
}

// A zero tempo or zero ticks per quarter must give 0 rather than divide by zero.
TEST(MidiContainer, DamagedTempoNeverDividesByZero)
{
    TMIDI_Container c;
    c.store_event(meta(0x51, {0, 0, 0}));
    EXPECT_EQ(c.BPM(), 0);
    c.store_event(meta(0x58, {4, 2, 0, 8}));
    EXPECT_EQ(c.Milli_Seconds_Per_Tick(), 0);
    EXPECT_EQ(c.time_to_seconds(100), 0.0);
    c.SetBPM(0);
    EXPECT_EQ(c.Micro_SPQ(), 0);
    c.SetBPM(100);
    // 60,000,000 / 100 BPM = 600000 µs per quarter.
    EXPECT_EQ(c.Micro_SPQ(), 600000);
    c.SetTicks_Per_Quarter(32);
    c.SetMilli_Seconds_Per_Tick(20);
    // 20 ms per tick × 32 ticks per quarter × 1000 = 640000 µs per quarter.
    EXPECT_EQ(c.Micro_SPQ(), 640000);
}

TEST(MidiContainer, VectorsAndDurations)
{
    TMIDI_Container c;
    c.store_event(ev(0, 0x90, 60, 100, 3));
    TReal_Array n{9}, d{9}, s{9}, t{9};
    // With one stored event the output arrays keep their old contents, here the single 9.
    c.get_vectors(3, n, d, s, t);
    EXPECT_EQ(n, TReal_Array{9}) << "one event: untouched";

    auto onA = ev(8, 0x90, 64, 90, 3);
    onA->SetPort(1);
    c.store_event(std::move(onA));
    auto offOtherPort = ev(12, 0x80, 64, 0, 3);
    offOtherPort->SetPort(2);
    c.store_event(std::move(offOtherPort));
    // The note-off on port 2 is skipped even though it is on channel 3, because ends are matched
    // by port and note here, not by channel. So the note-on at 8 ends at 20, a duration of 12.
    auto offA = ev(20, 0x90, 64, 0, 5); // another channel, same port: still its end
    offA->SetPort(1);
    c.store_event(std::move(offA));
    c.store_event(ev(16, 0x80, 60, 0, 3));
    c.get_vectors(3, n, d, s, t);
    EXPECT_EQ(n, (TReal_Array{60, 64}));
    EXPECT_EQ(d, (TReal_Array{16, 12}));
    EXPECT_EQ(s, (TReal_Array{100, 90}));
    EXPECT_EQ(t, (TReal_Array{0, 8}));
    // In stored order the events are 0 on, 8 on, 12 off, 16 off and 20 on-with-velocity-0.
    // Event(0) runs until the off at 16, while Event(2) is the note-off at 12, which has no
    // duration.
    EXPECT_EQ(c.find_duration(*c.Event(0), 0), 16);
    EXPECT_EQ(c.find_duration(*c.Event(2), 0), 0) << "not a note-on";
    EXPECT_EQ(c.set_max_time_to_container(), 20);
    EXPECT_EQ(c.Max_Time(), 20);

    TMIDI_Container empty;
    try {
        // With no events the last index is -1, and the error text names it.
        empty.set_max_time_to_container();
        ADD_FAILURE();
    } catch (const EMSC_Error& e) {
        EXPECT_EQ(e.text(), "set_max_time_to_container: Non existing event: -1");
    }
}

TEST(MidiContainer, StoreAfterRemoveShortenedTheList)
{
    TMIDI_Container c;
    for (std::uint32_t t : {1u, 2u, 3u, 4u})
        c.store_event(ev(t, 0x90, int(t), 1));
    // Last_Index is the index of the most recent insertion, not Count() - 1.
    EXPECT_EQ(c.Last_Index(), 3);
    auto gone = c.remove_event(3);
    ASSERT_TRUE(gone);
    // After the first removal, index 3 is past the end, so nothing is returned.
    EXPECT_EQ(c.remove_event(3), nullptr);
    c.remove_event(2);
    EXPECT_EQ(c.store_event(ev(9, 0x90, 9, 1)), 2);
    EXPECT_EQ(c.Count(), 3);
    // Four stores plus one make 5; removing events does not lower this count.
    EXPECT_EQ(c.Track_Count(1), 5);
    EXPECT_EQ(Listing(c), (std::vector<std::string>{"1:144:1", "2:144:2", "9:144:9"}));

    // Out of order after add_event: the walk from the last insertion decides.
    c.add_event(ev(0, 0x90, 50, 1));
    EXPECT_EQ(c.Count(), 4);
    // The list is now 1, 2, 9, 0, with the last insertion at index 2 (time 9). The walk starts
    // there, steps back over 9 and stops at 2, so 5 lands at index 2 even though 0 sits later in
    // the list.
    EXPECT_EQ(c.store_event(ev(5, 0x90, 5, 1)), 2);
    EXPECT_EQ(c.Count(), 5);

    // Out of order and then shortened below the last insertion: the walk still starts inside.
    c.add_event(ev(1, 0x90, 51, 1));
    // The list is 1, 2, 5, 9, 0, 1 and the walk starts at index 2. It moves forward to the last
    // index, since no time there is at least 20, and inserts at 6.
    EXPECT_EQ(c.store_event(ev(20, 0x90, 20, 1)), 6);
    c.remove_event(6);
    c.remove_event(5);
    c.remove_event(4);
    EXPECT_GT(c.Last_Index(), c.Count() - 1);
    // Last_Index is still 6 but only four events remain, so the walk must begin inside the list.
    // 30 is placed at the end, at index 4.
    EXPECT_EQ(c.store_event(ev(30, 0x90, 30, 1)), 4);
    EXPECT_EQ(c.Count(), 5);
    EXPECT_EQ(c.Event(4)->Time(), 30u);

    std::vector<std::unique_ptr<TMIDI_Event>> list;
    list.push_back(ev(7, 0x90, 1, 1));
    list.push_back(ev(3, 0x90, 2, 1));
    // The old contents are replaced, and the given list comes out ordered by time.
    c.assign_events(std::move(list));
    EXPECT_EQ(Listing(c), (std::vector<std::string>{"3:144:2", "7:144:1"}));
}

// Random inserts and takes hit all parts of the blocked list, and every result is compared with
// the same operations on a std::vector.
TEST(MidiContainer, BlockedListAgreesWithAPlainOne)
{
    // Enough events for several blocks, inserted and taken everywhere.
    TEvent_List list;
    std::vector<int> plain;
    std::mt19937 rng(3);
    for (int i = 0; i < 6000; ++i) {
        // The insert position runs from 0 to size inclusive, so appending is covered too.
        const int at = int(rng() % std::uint32_t(plain.size() + 1));
        list.insert(at, std::make_unique<TMIDI_Event>(std::uint32_t(i), 1, 0x90, 1, 1));
        plain.insert(plain.begin() + at, i);
        if (i % 3 == 0) {
            // The list is never empty here because an insert has just happened.
            const int gone = int(rng() % std::uint32_t(plain.size()));
            EXPECT_EQ(int(list.take(gone)->Time()), plain[std::size_t(gone)]);
            plain.erase(plain.begin() + gone);
        }
    }
    ASSERT_EQ(list.size(), int(plain.size()));
    // Reading backwards in steps of 7 before the forward pass reaches positions in an order other
    // than sequential.
    for (int k = int(plain.size()) - 1; k >= 0; k -= 7)
        ASSERT_EQ(int(list.at(k)->Time()), plain[std::size_t(k)]) << k;
    for (int k = 0; k < list.size(); ++k)
        ASSERT_EQ(int(list.at(k)->Time()), plain[std::size_t(k)]) << k;
    EXPECT_EQ(int(list.back()->Time()), plain.back());

    TEvent_List sorted;
    for (std::uint32_t t = 0; t < 5000; ++t)
        sorted.insert(sorted.size(), std::make_unique<TMIDI_Event>(t / 2, 1, 0x90, 1, 1));
    for (std::uint32_t t : {0u, 1u, 1000u, 2499u, 2500u})
        EXPECT_EQ(sorted.lower_bound(t), int(std::min(t * 2, 5000u))) << t;
}

namespace {

// The order of storing as a walk over the list from the last insertion: past the earlier
// events, back over the later and same-time ones; a note-off goes first among its time,
// anything else is walked past the same-time events up to the first note-on.
struct OrderByWalk {
    std::vector<const TMIDI_Event*> list;
    // The index of the previous insertion, where the next walk starts; it is 0 while the list is
    // empty.
    int last = 0;
    void store(const TMIDI_Event* e)
    {
        const std::uint32_t t = e->Time();
        const int n = int(list.size());
        if (n == 0) {
            list.push_back(e);
            last = 0;
            return;
        }
        auto time = [&](int k) { return list[std::size_t(k)]->Time(); };
        int k = last;
        // Moves forward past earlier times but stops at the last index, so k stays valid.
        while (k < n - 1 && time(k) < t)
            ++k;
        bool equal = false;
        // Steps back over every event at or after t. equal ends up true only if the lowest of
        // those, at k + 1, has exactly time t, which means a same-time group starts where the new
        // event would go.
        while (k >= 0 && time(k) >= t) {
            equal = time(k) == t;
            --k;
        }
        int at = k + 1;
        // A note-off, or an event with no same-time group, stays at k + 1, first among its time.
        if (equal && !is_note_off(*e)) {
            for (int j = k + 1;; ++j) {
                if (j >= n || time(j) > t) {
                    at = j;
                    break;
                }
                if (is_note_on(*list[std::size_t(j)])) {
                    // Scans the group from its start. At the first note-on, a note-on goes right
                    // after it and anything else goes in front of it; with no note-on, the event
                    // goes to the end of the group.
                    at = is_note_on(*e) ? j + 1 : j;
                    break;
                }
            }
        }
        list.insert(list.begin() + at, e);
        last = at;
    }
};

// n note-on, z note-on at velocity 0, f note-off, c controller, p program change, m meta.
std::unique_ptr<TMIDI_Event> Kind(char kind, std::uint32_t t, int id)
{
    // d1 stays within 7 bits. The velocity 1 + id % 127 lies in 1..127 and is never 0, so 'n' is
    // always a real note-on.
    const int d1 = id % 128;
    switch (kind) {
    case 'n':
        return ev(t, 0x90, d1, 1 + id % 127);
    case 'z':
        return ev(t, 0x90, d1, 0);
    case 'f':
        return ev(t, 0x80, d1, 0);
    case 'c':
        return ev(t, 0xB0, d1, 0);
    case 'p':
        return ev(t, 0xC0, d1, 0);
    default: {
        // meta() sets no time, so it is set here.
        auto m = meta(0x01, {id % 256});
        m->SetTime(t);
        return m;
    }
    }
}

} // namespace

TEST(MidiContainer, SameTimeOrderIsTheWalks)
{
    struct Row {
        const char* what;
        std::string events; // "time kind" pairs, or empty for the random mix
        // When set, a controller is appended with add_event after the stored events and more
        // same-time events follow, checking that the walk still agrees after an append.
        bool appendBreaksTheGroup = false;
    };
    const Row rows[] = {
        {"controllers around note-ons", "10c 10c 10n 10n 10c 10c 10n 10c"},
        {"note-offs among everything", "10f 10n 10c 10z 10n 10f 10m 10c 10n"},
        {"metas and programs without a note-on", "10m 10p 10c 10m 10p"},
        {"note-ons first", "10n 10n 10n 10c 10f 10m 10n"},
        {"neighbouring times", "10n 5c 15n 10c 5n 15f 10n 5m 10z 15c 5n 10c"},
        {"a time stored out of order", "20n 10c 30n 10n 20c 10m 30c 20n"},
        {"random mix over blocks", ""},
        {"appended after a note-on of its time", "10n 10c", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::pair<std::uint32_t, char>> mix;
        if (r.events.empty()) {
            std::mt19937 rng(11);
            // The kinds are weighted so that note-ons make three of every nine, and times 0..2
            // make large same-time groups over many blocks.
            const char kinds[] = "nnnzfccpm";
            for (int i = 0; i < 6000; ++i)
                mix.emplace_back(std::uint32_t(rng() % 3), kinds[rng() % 9]);
        } else {
            std::istringstream in(r.events);
            for (std::string token; in >> token;)
                mix.emplace_back(std::uint32_t(std::stoul(token)), token.back());
        }
        TMIDI_Container c;
        OrderByWalk walk;
        int id = 0;
        for (auto [t, kind] : mix) {
            auto e = Kind(kind, t, id++);
            // The model keeps the raw pointer before ownership moves to the container, so the
            // final check compares identity, not just equal values.
            walk.store(e.get());
            c.store_event(std::move(e));
        }
        if (r.appendBreaksTheGroup) {
            auto e = Kind('c', 10, id++);
            // The model mirrors add_event by pushing to the end without moving last.
            walk.list.push_back(e.get());
            c.add_event(std::move(e));
            for (char kind : std::string("cnfcm")) {
                auto more = Kind(kind, 10, id++);
                walk.store(more.get());
                c.store_event(std::move(more));
            }
        }
        ASSERT_EQ(c.Count(), int(walk.list.size()));
        for (int k = 0; k < c.Count(); ++k)
            ASSERT_EQ(c.Event(k), walk.list[std::size_t(k)]) << "at " << k;
    }
}
