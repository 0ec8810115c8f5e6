/*
 * Checks the 128-entry controller table in TController_Holder, where each entry has a type, a
 * paired partner number, a name and a range. It checks value setting and the events built from a
 * value, including the range errors, and it checks TPublisher's subscriber handling. Recorder logs
 * the closing flag of every Update and can run a callback from inside Update, which allows a test
 * of unsubscribing while a publish is in progress.
 */
#include "midi/MSC_Controllers.h"
#include "midi/MSC_Publisher.h"

#include <gtest/gtest.h>

using namespace pulvex;

TEST(MidiControllers, TableRows)
{
    TController_Holder h;
    struct Row { int n; TController_Type type; int partner; const char* name; };
    // A 14-bit controller pairs its MSB number with an LSB partner (0↔32, 7↔39, 80↔86, 98↔99,
    // 100↔101), and the partner's name ends in "(lsb)". Binary switches have partner 0. Names are
    // compared byte for byte as spelled here, lowercase "continuous" included.
    const Row rows[] = {
        {0, ct14bit, 32, "Continuous Controller #0"}, {7, ct14bit, 39, "Volume"},
        {8, ct14bit, 40, "Continuous Controller #08"}, {9, ct14bit, 41, "Continuous Controller #09"},
        {14, ct14bit, 46, "continuous Controller #14"}, {31, ct14bit, 63, "Continuous Controller #31"},
        {39, ct14bit, 7, "Volume (lsb)"}, {46, ct14bit, 14, "continuous Controller #14 (lsb)"},
        {64, ctBinary, 0, "Damper Pedal"}, {69, ctBinary, 0, "Hold 2"}, {70, ctBinary, 0, "Undefined on/off"},
        {79, ctBinary, 0, "Undefined on/off"}, {80, ct14bit, 86, "General Purpose Controller #5"},
        {83, ct14bit, 89, "General Purpose Controller #8"}, {84, ctBinary, 0, "Undefined on/off"},
        {85, ctBinary, 0, "Undefined on/off"}, {86, ct14bit, 80, "General Purpose Controller #5 (lsb)"},
        {89, ct14bit, 83, "General Purpose Controller #8 (lsb)"}, {90, ctBinary, 0, "Undefined on/off"},
        {91, ct7bit, 0, "Reverb Depth"}, {97, ct7bit, 0, "Data Dec"},
        {98, ct14bit, 99, "Non Registered Parameter"}, {99, ct14bit, 98, "Non Registered Parameter (lsb)"},
        {100, ct14bit, 101, "Registered Parameter"}, {101, ct14bit, 100, "Registered Parameter (lsb)"},
        {102, ct7bit, 0, "Undefined"}, {120, ct7bit, 0, "Undefined"}, {121, ct7bit, 0, "Reset All Controllers"},
        {123, ct7bit, 0, "All Notes Off"}, {127, ct7bit, 0, "Poly"},
    };
    for (const Row& r : rows) {
        const TMIDI_Controller& c = h[r.n];
        EXPECT_EQ(c.cnt_ID(), r.n);
        EXPECT_EQ(c.cnt_Type(), r.type) << r.n;
        EXPECT_EQ(c.Aux_ID(), r.partner) << r.n;
        EXPECT_EQ(c.cnt_Name(), QByteArray(r.name)) << r.n;
        // 14 bits give 2¹⁴ - 1 = 16383; every other type tops out at 127.
        EXPECT_EQ(c.Max(), r.type == ct14bit ? 16383 : 127) << r.n;
        EXPECT_EQ(c.value(), 0);
    }
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ(h[n].cnt_ID(), n);
}

TEST(MidiControllers, ValuesAndEvents)
{
    TController_Holder h;
    struct Row { int n, value, data2; };
    const Row single[] = {{91, 127, 127}, {64, 64, 0}, {64, 65, 127}, {64, 0, 0}, {7, 100, 100}};
    for (const Row& r : single) {
        auto e = h[r.n].create_event(3, r.value);
        // Channel 3 gives status 0xB0 + 2, since channels are numbered from 1.
        EXPECT_EQ(e->MIDI_Message(), 0xB2);
        EXPECT_EQ(e->Data_Byte_1(), r.n);
        // The binary switch at 64 turns any value up to 64 into 0 and 65 or above into 127. A
        // 7-bit controller passes its value through unchanged.
        EXPECT_EQ(e->Data_Byte_2(), r.data2) << r.n << " " << r.value;
    }
    try {
        h[91].create_event(1, 128);
        ADD_FAILURE();
    } catch (const EMSC_Controller_Error& e) {
        EXPECT_EQ(e.text(), "Controller (91) value (128) out of range [0..127]");
    }
    try {
        // set_value refuses 128 on a 7-bit controller and keeps the old value, which the next
        // check confirms.
        h[91].set_value(128);
        ADD_FAILURE();
    } catch (const EMSC_Controller_Error& e) {
        EXPECT_EQ(e.text(),
                  "Controller 91 was set to value 128 while not a 14 bit controller. Maximum allowed is 127");
    }
    EXPECT_EQ(h[91].value(), 0) << "the previous value stays";
    h[7].set_value(1000);
    EXPECT_EQ(h[7].value(), 1000);
    h[39].set_value(1000);

    struct Pair { int n; int first, firstValue, second, secondValue; };
    // 1000 = 7 × 128 + 104, so the MSB byte is 7 and the LSB byte is 104. The controller that is
    // asked for comes first, followed by its partner, on channel 10 (0xB9).
    const Pair pairs[] = {{7, 7, 7, 39, 104}, {39, 39, 104, 7, 7}};
    for (const Pair& p : pairs) {
        std::unique_ptr<TMIDI_Event> a, b;
        h[p.n].create_events(10, a, b);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->MIDI_Message(), 0xB9);
        EXPECT_EQ(a->Data_Byte_1(), p.first);
        EXPECT_EQ(a->Data_Byte_2(), p.firstValue);
        EXPECT_EQ(b->Data_Byte_1(), p.second);
        EXPECT_EQ(b->Data_Byte_2(), p.secondValue);
    }
    h[64].set_value(100);
    // b starts out holding an event to show that a binary controller resets it to null. It
    // produces only a, and 100 becomes 127.
    std::unique_ptr<TMIDI_Event> a, b = std::make_unique<TMIDI_Event>();
    h[64].create_events(1, a, b);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Data_Byte_2(), 127);
    EXPECT_EQ(b, nullptr);
}

namespace {

struct Recorder : ISubscribe {
    std::vector<bool> calls;
    std::function<void()> onUpdate;
    void Update(bool closing) override
    {
        calls.push_back(closing);
        if (onUpdate)
            onUpdate();
    }
};

} // namespace

TEST(MidiPublisher, Cases)
{
    TPublisher quiet;
    // Publishing with no subscribers does nothing and does not fail.
    quiet.Publish(); // nobody to tell

    Recorder r;
    {
        TPublisher p;
        p.Subscribe(&r);
        EXPECT_EQ(r.calls, std::vector<bool>{false}) << "a new subscriber reads the state at once";
        r.calls.clear();
        p.pbBeginUpdate();
        p.pbBeginUpdate();
        p.pbEndUpdate();
        EXPECT_TRUE(r.calls.empty());
        // Only the outermost pbEndUpdate publishes.
        p.pbEndUpdate();
        EXPECT_EQ(r.calls.size(), 1u) << "nested brackets publish once, at the end";

        r.calls.clear();
        // The same subscriber can be added twice. It then gets one Update per entry, and each
        // Unsubscribe removes one entry.
        p.Subscribe(&r);
        r.calls.clear();
        p.Publish();
        EXPECT_EQ(r.calls.size(), 2u) << "added twice, told twice";
        p.Unsubscribe(&r);
        r.calls.clear();
        p.Publish();
        EXPECT_EQ(r.calls.size(), 1u);
        p.Unsubscribe(&r);
        p.Unsubscribe(&r); // not there: nothing
        r.calls.clear();
        p.Publish();
        EXPECT_TRUE(r.calls.empty());
        // The publisher is still holding r when it goes out of scope, so its destructor sends
        // Update(true).
        p.Subscribe(&r);
        r.calls.clear();
    }
    EXPECT_EQ(r.calls, std::vector<bool>{true}) << "told of the publisher's end";

    TPublisher p;
    Recorder a, b, c;
    p.Subscribe(&a);
    p.Subscribe(&b);
    p.Subscribe(&c);
    // b removes itself during the publish. a and c still get their call that round, and b gets no
    // call from the next publish.
    b.onUpdate = [&] { p.Unsubscribe(&b); };
    a.calls.clear();
    b.calls.clear();
    c.calls.clear();
    p.Publish();
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(c.calls.size(), 1u);
    p.Publish();
    EXPECT_EQ(b.calls.size(), 1u) << "unsubscribed inside Update";
    EXPECT_EQ(a.calls.size(), 2u);
    p.Unsubscribe(&a);
    p.Unsubscribe(&c);

    EXPECT_FALSE(TraceEnabled);
}
