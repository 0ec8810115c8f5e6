/*
 * Checks single MIDI events: how a status byte maps to a status kind, a display name and a byte
 * size, how the type and channel halves of the status are set, the note-on and note-off tests, how
 * meta events render as text, binary write and read, the one-line text save and load format,
 * copying, and the byte-packing helpers. Each test builds events directly and compares them with
 * literal tables. The `written` helper serializes an event into memory so the tests can compare
 * exact bytes.
 */
#include "midi/MSC_Definitions.h"

#include "platform/core/Cp1251.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include "MidiTestUtil.h"

using namespace pulvex;
using namespace pulvex::test;

namespace {

// Runs write_event into an in-memory buffer opened for writing and returns the bytes it produced.
QByteArray written(const TMIDI_Event& e)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    e.write_event(buf);
    return buf.data();
}

} // namespace

TEST(MidiEvent, StatusNameAndSizeByStatusByte)
{
    struct Row { int status; TMIDI_Status st; const char* name; unsigned size; };
    // Bytes 0x00 to 0x7F give ms_Unknown but still report the Note Off name and size 3. Every byte
    // from 0xF0 up reports the System Exclusive name and size 3, so name and size follow only the
    // top bits, while Status tells each system byte apart.
    const Row rows[] = {
        {0x00, ms_Unknown, "Note Off", 3},         {0x7F, ms_Unknown, "Note Off", 3},
        {0x83, ms_Note_Off, "Note Off", 3},        {0x9F, ms_Note_On, "Note On", 3},
        {0xA0, ms_Polyphonic_Aftertouch, "Polyphonic Aftertouch", 3},
        {0xB1, ms_Controller_Change, "Controller Change", 3},
        {0xC5, ms_Program_Change, "Program Change", 2}, {0xD0, ms_Channel_Aftertouch, "Channel Aftertouch", 2},
        {0xE0, ms_Pitch_Bend, "Pitch Wheel", 3},   {0xF0, ms_Begin_SysEx, "Begin System Exclusive", 3},
        {0xF1, ms_MTC_Quarter_Frame, "Begin System Exclusive", 3}, {0xF2, ms_Song_Pos_Ptr, "Begin System Exclusive", 3},
        {0xF3, ms_Song_Select, "Begin System Exclusive", 3}, {0xF4, ms_Unknown, "Begin System Exclusive", 3},
        {0xF7, ms_End_SysEx, "Begin System Exclusive", 3}, {0xF8, ms_Timing_Clock, "Begin System Exclusive", 3},
        {0xF9, ms_Unknown, "Begin System Exclusive", 3}, {0xFA, ms_Start, "Begin System Exclusive", 3},
        {0xFB, ms_Continue, "Begin System Exclusive", 3}, {0xFC, ms_Stop, "Begin System Exclusive", 3},
        {0xFD, ms_Unknown, "Begin System Exclusive", 3}, {0xFE, ms_Active_Sensing, "Begin System Exclusive", 3},
        {0xFF, ms_Meta, "Begin System Exclusive", 3},
    };
    for (const Row& r : rows) {
        TMIDI_Event e;
        e.SetMIDI_Message(std::uint8_t(r.status));
        EXPECT_EQ(e.Status(), r.st) << r.status;
        EXPECT_EQ(e.event_text(), QString::fromLatin1(r.name)) << r.status;
        EXPECT_EQ(e.Size(), r.size) << r.status;
    }
}

TEST(MidiEvent, NewEventAndTextForms)
{
    // A fresh event has status 0, and Channel reports 1 because channels are 1-based over the low
    // nibble.
    TMIDI_Event fresh;
    EXPECT_EQ(fresh.MIDI_Message(), 0);
    EXPECT_EQ(fresh.Channel(), 1);
    EXPECT_EQ(fresh.Status(), ms_Unknown);
    EXPECT_EQ(fresh.Size(), 3u);

    // Channel 6 is stored as nibble 5, so 0xC0 becomes 0xC5. Program Change is two bytes, so the
    // trailing 0 is not counted in Size.
    TMIDI_Event program(0, 6, 0xC0, 7, 0);
    EXPECT_EQ(program.MIDI_Message(), 0xC5);
    EXPECT_EQ(program.Size(), 2u);
    EXPECT_EQ(program.Channel(), 6);
    // Translated gives "time: name channel (field, data2)", with data1 padded to three characters,
    // as "  7" shows.
    EXPECT_EQ(program.Translated(), "0: Program Change 6 (Patch   7, 0)");

    // The largest 32-bit time prints as an unsigned number. Channel 16 is nibble 15, and a channel
    // event has no Text.
    TMIDI_Event controller(4294967295u, 16, 0xB0, 7, 100);
    EXPECT_EQ(controller.Translated(), "4294967295: Controller Change 16 (Controller   7, 100)");
    EXPECT_EQ(controller.Text(), QByteArray());
}

TEST(MidiEvent, SettersChangeOnlyTheirHalfOfTheStatus)
{
    struct Row { int type, channel, status; };
    // The results fit (channel − 1) cut to four bits: channel 3 gives nibble 2, 17 gives 0 and 0
    // gives 0xF. Types 0x95 and 0x1B0 keep only their high nibble within the byte, 0x90 and 0xB0.
    // Each row checks both call orders, proving neither setter touches the other half.
    const Row rows[] = {
        {0x90, 3, 0x92}, {0x95, 3, 0x92}, {0x90, 17, 0x90}, {0x90, 0, 0x9F}, {0x1B0, 1, 0xB0},
    };
    for (const Row& r : rows) {
        TMIDI_Event e;
        e.SetEvent_Type(r.type);
        e.SetChannel(r.channel);
        EXPECT_EQ(e.MIDI_Message(), r.status) << r.type << " " << r.channel;
        e.SetChannel(r.channel);
        e.SetEvent_Type(r.type);
        EXPECT_EQ(e.MIDI_Message(), r.status) << r.type << " " << r.channel;
    }
}

TEST(MidiEvent, NoteOnAndOff)
{
    struct Row { int type, velocity; bool off, on; };
    // A note-on with velocity 0 counts as note-off and not as note-on. Polyphonic aftertouch is
    // neither.
    const Row rows[] = {{0x80, 64, true, false}, {0x90, 0, true, false}, {0x90, 1, false, true},
                        {0xA0, 0, false, false}, {0x80, 0, true, false}};
    for (const Row& r : rows) {
        TMIDI_Event e(0, 1, r.type, 60, r.velocity);
        EXPECT_EQ(is_note_off(e), r.off) << r.type << " " << r.velocity;
        EXPECT_EQ(is_note_on(e), r.on) << r.type << " " << r.velocity;
    }
}

TEST(MidiEvent, MetaTextForms)
{
    struct Row { int type; QByteArray text; const char* shown; };
    // Tempo reads the bytes big-endian: 0x07A120 = 500000, and a lone 0x07 is taken as 0x070000 =
    // 458752. A one-byte sequence number prints as text, two bytes as 1·256+2 = 258. SMPTE offset
    // is padded to five hex bytes and time signature to four with 00, and unknown types print
    // "Meta (n)" in decimal.
    const Row rows[] = {
        {0x51, ByteString({0x07, 0xA1, 0x20}), "Set tempo: 500000"},
        {0x51, ByteString({0x07}), "Set tempo: 458752"},
        {0x00, "A", "Sequence number: A"},
        {0x00, ByteString({0x01, 0x02}), "Sequence number: 258"},
        {0x01, "hello", "Text: hello"},
        {0x02, "(c)", "Copyright: (c)"},
        {0x03, ToCp1251(QStringLiteral("Песня")), "Track name: Песня"},
        {0x04, "Piano", "Instrument name: Piano"},
        {0x05, "la", "Lyric: la"},
        {0x06, "A", "Text marker: A"},
        {0x07, "cue", "Cue point: cue"},
        {0x20, "x", "Channel prefix: x"},
        {0x2F, "", "EOT"},
        {0x54, ByteString({0x01, 0x0A, 0xFF}), "SMPTE offset: 01 0A FF 00 00"},
        {0x58, ByteString({6, 3, 24, 8}), "Time signature: 06 03 24 08"},
        {0x58, ByteString({}), "Time signature: 00 00 00 00"},
        {0x59, ByteString({0xFD, 0x01}), "Key signature: FD 01"},
        {0x7F, "v", "Sysex 7F: v"},
        {0x0A, "z", "Meta (10) z"},
    };
    for (const Row& r : rows) {
        TMeta_Event m(r.type, r.text);
        EXPECT_EQ(m.Translated(), QString::fromUtf8(r.shown)) << r.type;
        // Every meta event reports status 0xFF and returns its text bytes unchanged.
        EXPECT_EQ(m.MIDI_Message(), 0xFF);
        EXPECT_EQ(m.Text(), r.text);
    }
}

TEST(MidiEvent, BinaryRoundTrips)
{
    // The rows include three-byte and two-byte messages. The written length must equal Size(), and
    // read_event must take exactly those bytes, leaving the buffer at its end.
    const TMIDI_Event rows[] = {TMIDI_Event(0, 1, 0x90, 60, 100), TMIDI_Event(0, 6, 0xC0, 7, 0),
                                TMIDI_Event(0, 16, 0xE0, 0, 64), TMIDI_Event(0, 2, 0xD0, 33, 0)};
    for (const TMIDI_Event& e : rows) {
        const QByteArray b = written(e);
        ASSERT_EQ(b.size(), int(e.Size()));
        QBuffer in;
        in.setData(b);
        in.open(QIODevice::ReadOnly);
        TMIDI_Event back;
        back.read_event(in);
        EXPECT_EQ(back.MIDI_Message(), e.MIDI_Message());
        EXPECT_EQ(back.Data_Byte_1(), e.Data_Byte_1());
        EXPECT_EQ(back.Data_Byte_2(), e.Data_Byte_2());
        EXPECT_TRUE(in.atEnd());
    }
    // A note-on cut after its first data byte must throw EInOutError, not yield a partial event.
    QBuffer shortFile;
    shortFile.setData(ByteString({0x90, 60}));
    shortFile.open(QIODevice::ReadOnly);
    TMIDI_Event cut;
    EXPECT_THROW(cut.read_event(shortFile), EInOutError);
}

TEST(MidiEvent, MetaLengthIsAVariableLengthQuantity)
{
    struct Row { int length; QByteArray lengthBytes; };
    // The length is a variable-length quantity: seven bits a byte, with the high bit set on all
    // but the last. 128 → 0x81 0x00, 200 = 1·128+72 → 0x81 0x48, 300 = 2·128+44 → 0x82 0x2C.
    const Row rows[] = {{0, ByteString({0x00})}, {5, ByteString({0x05})}, {127, ByteString({0x7F})},
                        {128, ByteString({0x81, 0x00})}, {200, ByteString({0x81, 0x48})}, {300, ByteString({0x82, 0x2C})}};
    for (const Row& r : rows) {
        const QByteArray text(r.length, 'a');
        TMeta_Event m(0x01, text);
        const QByteArray b = written(m);
        EXPECT_EQ(b, ByteString({0xFF, 0x01}) + r.lengthBytes + text) << r.length;
        // Size counts the whole record (0xFF, type, length bytes, text), and Data_Byte_2 holds the
        // text length modulo 256.
        EXPECT_EQ(m.Size(), std::uint32_t(b.size())) << r.length;
        EXPECT_EQ(m.Data_Byte_2(), r.length % 256);
    }
}

TEST(MidiEvent, SaveAndLoadText)
{
    // save writes six decimal fields (time, channel, the type half of the status, data1, data2,
    // port) and then CRLF. That is why 144 appears although the status is 0x99.
    TMIDI_Event e(123456, 10, 0x90, 36, 127);
    e.SetPort(-2);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    e.save(buf);
    EXPECT_EQ(buf.data(), "123456 10 144 36 127 -2\r\n");
    buf.seek(0);
    TMIDI_Event back;
    back.load(buf);
    EXPECT_EQ(back.Time(), e.Time());
    EXPECT_EQ(back.MIDI_Message(), e.MIDI_Message());
    EXPECT_EQ(back.Data_Byte_1(), 36);
    EXPECT_EQ(back.Data_Byte_2(), 127);
    EXPECT_EQ(back.Port(), -2);

    struct Row { const char* line; std::uint32_t time; int status, d1, d2, port; };
    // 4294967298 is 2^32+2 and wraps to time 2, and words after the sixth field are ignored. Data
    // 300 and −1 are cut to a byte, giving 44 and 255.
    const Row rows[] = {
        {"4294967298 1 128 60 0 0 trailing words\n", 2, 0x80, 60, 0, 0},
        {"0 17 144 60 100 3\n", 0, 0x90, 60, 100, 3},      // channel 17: only the channel half
        {"0 2 405 300 -1 0\r\n", 0, 0x91, 44, 255, 0},     // type 405 = $195: its low 8 bits, high half only
    };
    for (const Row& r : rows) {
        QBuffer in;
        in.setData(r.line);
        in.open(QIODevice::ReadOnly);
        TMIDI_Event x;
        x.load(in);
        EXPECT_EQ(x.Time(), r.time) << r.line;
        EXPECT_EQ(x.MIDI_Message(), r.status) << r.line;
        EXPECT_EQ(x.Data_Byte_1(), r.d1) << r.line;
        EXPECT_EQ(x.Data_Byte_2(), r.d2) << r.line;
        EXPECT_EQ(x.Port(), r.port) << r.line;
    }
    // A word in a number field, fewer than six fields, empty input and a comma in the time each
    // throw EInOutError.
    for (const char* bad : {"1 2 three 4 5 6\n", "1 2 3\n", "", "1,5 2 3 4 5 6\n"}) {
        QBuffer in;
        in.setData(bad);
        in.open(QIODevice::ReadOnly);
        TMIDI_Event x;
        EXPECT_THROW(x.load(in), EInOutError) << bad;
    }
}

TEST(MidiEvent, CopyKeepsTimeAndPortButNoSysex)
{
    // copy_event returns a new owned event. A plain event keeps its status, time and port but
    // loses its Sysex bytes.
    TMIDI_Event e(77, 3, 0xB0, 7, 90);
    e.SetPort(4);
    e.Sysex = ByteString({0xF0, 1, 0xF7});
    auto c = e.copy_event();
    EXPECT_EQ(c->MIDI_Message(), 0xB2);
    EXPECT_EQ(c->Time(), 77u);
    EXPECT_EQ(c->Port(), 4);
    EXPECT_EQ(c->SysexLength(), 0u);

    // The copy of a meta event is still a TMeta_Event and keeps its text, its type in Data_Byte_1,
    // its time and its port.
    TMeta_Event m(0x03, "name");
    m.SetTime(9);
    m.SetPort(1);
    auto mc = m.copy_event();
    ASSERT_NE(dynamic_cast<TMeta_Event*>(mc.get()), nullptr);
    EXPECT_EQ(mc->Text(), "name");
    EXPECT_EQ(mc->Data_Byte_1(), 0x03);
    EXPECT_EQ(mc->Time(), 9u);
    EXPECT_EQ(mc->Port(), 1);
}

TEST(MidiEvent, ByteHelpers)
{
    // bytes_to_int packs four bytes big-endian, and bytes_to_word packs two, 1·256+2 = 258.
    EXPECT_EQ(bytes_to_int(0, 0x07, 0xA1, 0x20), 500000);
    EXPECT_EQ(bytes_to_int(0x12, 0x34, 0x56, 0x78), 0x12345678);
    EXPECT_EQ(bytes_to_word(1, 2), 258);
    struct Row { std::uint32_t v; QByteArray b; };
    // 16383 is the largest two-byte quantity and 0x0FFFFFFF the largest four-byte one.
    const Row rows[] = {{0, ByteString({0})}, {127, ByteString({0x7F})}, {128, ByteString({0x81, 0x00})},
                        {16383, ByteString({0xFF, 0x7F})}, {0x0FFFFFFF, ByteString({0xFF, 0xFF, 0xFF, 0x7F})}};
    for (const Row& r : rows)
        EXPECT_EQ(var_len_bytes(r.v), r.b) << r.v;

    // A zero size gives no header. For 70000 bytes the header records that length, and its data
    // pointer is the object's own sysex buffer.
    TMyMidiHdr none(0);
    EXPECT_EQ(none.hdrPointer(), nullptr);
    TMyMidiHdr big(70000);
    ASSERT_NE(big.hdrPointer(), nullptr);
    EXPECT_EQ(big.hdrPointer()->bufferLength, 70000u);
    EXPECT_EQ(big.hdrPointer()->data, big.sysexPointer());
}
