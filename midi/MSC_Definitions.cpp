/*
 * Implements the MIDI event types: decoding the status byte, sizing and writing events as raw MIDI
 * bytes, reading them back, and saving or loading each as one line of six decimal numbers.
 * TMeta_Event overrides size, text and raw writing for 0xFF events, whose payload is a byte string
 * preceded by its variable-length size. File I/O goes through writeBytes and readByte, which turn
 * short writes and reads past the end into EInOutError. The free helpers combine big-endian bytes
 * and encode variable-length quantities.
 */
#include "midi/MSC_Definitions.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SafeFormat.h"

#include <charconv>
#include <cstring>

namespace pulvex {
namespace {

QString ReadBeyondEnd()
{
    return core::GetLangText(QStringLiteral("midi.file.beyondend"),
                             QStringLiteral("Read beyond end of file"));
}

void writeBytes(QIODevice& file, const QByteArray& bytes)
{
    // A short write counts as a failure, with the device's own error text appended.
    if (file.write(bytes) != bytes.size())
        throw EInOutError(core::GetLangText(QStringLiteral("midi.file.writeerror"),
                                            QStringLiteral("Write error:")) +
                          QStringLiteral(" ") + file.errorString());
}

std::uint8_t readByte(QIODevice& file)
{
    char c;
    if (!file.getChar(&c))
        throw EInOutError(ReadBeyondEnd());
    return static_cast<std::uint8_t>(c);
}

// A byte of the text, 0 beyond its end.
int textByte(const QByteArray& text, int i)
{
    // Lets the meta-event texts below read fixed offsets of a payload that may be shorter, without
    // going past its end.
    return i < text.size() ? static_cast<std::uint8_t>(text.at(i)) : 0;
}

} // namespace

TMIDI_Event::TMIDI_Event(std::uint32_t t, TMIDI_Range c, int e, int v, int s)
{
    SetTime(t);
    SetChannel(c);
    SetEvent_Type(e);
    SetData_Byte_1(v);
    SetData_Byte_2(s);
}

TMIDI_Status TMIDI_Event::Status() const
{
    const std::uint8_t m = FMidiMessage;
    // Channel messages are told apart by their high nibble only, so 0x93 is a note-on like 0x90;
    // status bytes below 0x80 fall to ms_Unknown.
    if (m < 0xF0) {
        switch (m & 0xF0) {
        case 0x80: return ms_Note_Off;
        case 0x90: return ms_Note_On;
        case 0xA0: return ms_Polyphonic_Aftertouch;
        case 0xB0: return ms_Controller_Change;
        case 0xC0: return ms_Program_Change;
        case 0xD0: return ms_Channel_Aftertouch;
        case 0xE0: return ms_Pitch_Bend;
        default: return ms_Unknown;
        }
    }
    switch (m) {
    case 0xF0: return ms_Begin_SysEx;
    case 0xF1: return ms_MTC_Quarter_Frame;
    case 0xF2: return ms_Song_Pos_Ptr;
    case 0xF3: return ms_Song_Select;
    case 0xF7: return ms_End_SysEx;
    case 0xF8: return ms_Timing_Clock;
    case 0xFA: return ms_Start;
    case 0xFB: return ms_Continue;
    case 0xFC: return ms_Stop;
    case 0xFE: return ms_Active_Sensing;
    case 0xFF: return ms_Meta;
    default: return ms_Unknown;
    }
}

QString TMIDI_Event::event_text() const
{
    switch (Event_Type()) {
    case 0x90: return QStringLiteral("Note On");
    case 0xA0: return QStringLiteral("Polyphonic Aftertouch");
    case 0xB0: return QStringLiteral("Controller Change");
    case 0xC0: return QStringLiteral("Program Change");
    case 0xD0: return QStringLiteral("Channel Aftertouch");
    case 0xE0: return QStringLiteral("Pitch Wheel");
    case 0xF0: return QStringLiteral("Begin System Exclusive");
    default: return QStringLiteral("Note Off");
    }
}

QString TMIDI_Event::data1_text() const
{
    switch (Event_Type()) {
    case 0xB0: return SafeFormat(QStringLiteral("Controller %3d"), int(FData1));
    case 0xC0: return SafeFormat(QStringLiteral("Patch %3d"), int(FData1));
    default: return SafeFormat(QStringLiteral("%d"), int(FData1));
    }
}

QString TMIDI_Event::data2_text() const
{
    return SafeFormat(QStringLiteral("%d"), int(FData2));
}

std::uint32_t TMIDI_Event::Size() const
{
    // Program change and channel aftertouch carry one data byte; every other type is counted as
    // carrying two.
    return Event_Type() == 0xC0 || Event_Type() == 0xD0 ? 2 : 3;
}

QString TMIDI_Event::Translated() const
{
    return SafeFormat(QStringLiteral("%s: %s %s (%s, %s)"), SafeFormat(QStringLiteral("%d"), qulonglong(FTime)), event_text(),
               SafeFormat(QStringLiteral("%d"), Channel()), data1_text(), data2_text());
}

void TMIDI_Event::write_event(QIODevice& file) const
{
    QByteArray bytes;
    // Writes the full status byte, so the channel in its low nibble goes out too.
    bytes.append(char(FMidiMessage)).append(char(FData1));
    if (Size() == 3)
        bytes.append(char(FData2));
    writeBytes(file, bytes);
}

void TMIDI_Event::read_event(QIODevice& file)
{
    FMidiMessage = readByte(file);
    FData1 = readByte(file);
    // Size looks at the status byte just read, so the second data byte is read only for three-byte
    // types and is 0 otherwise.
    FData2 = Size() == 2 ? 0 : readByte(file);
}

void TMIDI_Event::save(QIODevice& file) const
{
    // Fields go out in the order time, channel, type, data 1, data 2, port, the order load reads
    // them back. Example: a note-on of key 60, velocity 100, on channel 1 at time 96 gives "96 1
    // 144 60 100 0".
    const QString line = SafeFormat(QStringLiteral("%d %d %d %d %d %d\r\n"), qulonglong(FTime), Channel(), Event_Type(),
                             int(FData1), int(FData2), FPort);
    writeBytes(file, line.toLatin1());
}

void TMIDI_Event::load(QIODevice& file)
{
    if (file.atEnd())
        throw EInOutError(ReadBeyondEnd());
    const QByteArray line = file.readLine();
    const char* p = line.constData();
    const char* end = p + line.size();
    long long v[6];
    // Each number may be preceded by spaces or tabs and a '+', and must end at whitespace or at
    // the line's end; anything else, or a missing number, throws.
    for (long long& x : v) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p < end && *p == '+')
            ++p;
        auto [next, ec] = std::from_chars(p, end, x);
        if (ec != std::errc() || (next < end && !std::strchr(" \t\r\n", *next)))
            throw EInOutError(core::GetLangText(QStringLiteral("midi.file.numeric"),
                                                QStringLiteral("Invalid numeric input")));
        p = next;
    }
    // The type and channel setters touch different halves of the status byte, so their order does
    // not matter; each value is truncated to its field's width.
    SetTime(static_cast<std::uint32_t>(v[0]));
    SetEvent_Type(static_cast<std::uint8_t>(v[2]));
    SetChannel(static_cast<std::uint8_t>(v[1]));
    SetData_Byte_1(static_cast<std::uint8_t>(v[3]));
    SetData_Byte_2(static_cast<std::uint8_t>(v[4]));
    SetPort(static_cast<std::int32_t>(v[5]));
}

std::unique_ptr<TMIDI_Event> TMIDI_Event::copy_event() const
{
    std::unique_ptr<TMIDI_Event> copy;
    // A meta event is rebuilt from its type and text, any other from its time, channel, type and
    // data bytes; the port is carried over in both cases.
    if (FMidiMessage == 0xFF)
        copy = std::make_unique<TMeta_Event>(FData1, Text());
    else
        copy = std::make_unique<TMIDI_Event>(FTime, Channel(), Event_Type(), FData1, FData2);
    copy->SetTime(FTime);
    copy->SetPort(FPort);
    return copy;
}

TMeta_Event::TMeta_Event(int metaType, const QByteArray& text)
{
    FMidiMessage = 0xFF;
    FData1 = static_cast<std::uint8_t>(metaType);
    // Only the low eight bits of the length fit into the data byte; Size and write_event use the
    // text's real length.
    FData2 = static_cast<std::uint8_t>(text.size() % 256);
    FText = text;
}

std::uint32_t TMeta_Event::Size() const
{
    // Example: a 200-byte text has a two-byte length, so the event counts 2 + 2 + 200 = 204 bytes.
    return 2 + static_cast<std::uint32_t>(var_len_bytes(static_cast<std::uint32_t>(FText.size())).size())
           + static_cast<std::uint32_t>(FText.size());
}

QString TMeta_Event::Translated() const
{
    const QString text = FromCp1251(FText);
    auto b = [this](int i) { return textByte(FText, i); };
    switch (FData1) {
    case 0x00:
        // A two-byte payload is read as a big-endian number; anything else is shown as text.
        if (FText.size() == 2)
            return SafeFormat(QStringLiteral("Sequence number: %d"), bytes_to_word(b(0), b(1)));
        return SafeFormat(QStringLiteral("Sequence number: %s"), text);
    case 0x01: return SafeFormat(QStringLiteral("Text: %s"), text);
    case 0x02: return SafeFormat(QStringLiteral("Copyright: %s"), text);
    case 0x03: return SafeFormat(QStringLiteral("Track name: %s"), text);
    case 0x04: return SafeFormat(QStringLiteral("Instrument name: %s"), text);
    case 0x05: return SafeFormat(QStringLiteral("Lyric: %s"), text);
    case 0x06: return SafeFormat(QStringLiteral("Text marker: %s"), text);
    case 0x07: return SafeFormat(QStringLiteral("Cue point: %s"), text);
    case 0x20: return SafeFormat(QStringLiteral("Channel prefix: %s"), text);
    case 0x2F: return QStringLiteral("EOT");
    // The tempo is three big-endian bytes, padded with a zero high byte: 07 A1 20 gives 500000.
    case 0x51: return SafeFormat(QStringLiteral("Set tempo: %d"), bytes_to_int(0, b(0), b(1), b(2)));
    case 0x54:
        return SafeFormat(QStringLiteral("SMPTE offset: %2.2x %2.2x %2.2x %2.2x %2.2x"), b(0), b(1), b(2), b(3), b(4));
    case 0x58: return SafeFormat(QStringLiteral("Time signature: %2.2d %2.2d %2.2d %2.2d"), b(0), b(1), b(2), b(3));
    case 0x59: return SafeFormat(QStringLiteral("Key signature: %2.2x %2.2x"), b(0), b(1));
    case 0x7F: return SafeFormat(QStringLiteral("Sysex 7F: %s"), text);
    default: return SafeFormat(QStringLiteral("Meta (%d) %s"), int(FData1), text);
    }
}

void TMeta_Event::write_event(QIODevice& file) const
{
    QByteArray bytes;
    bytes.append(char(0xFF)).append(char(FData1));
    bytes.append(var_len_bytes(static_cast<std::uint32_t>(FText.size())));
    bytes.append(FText);
    writeBytes(file, bytes);
}

TMyMidiHdr::TMyMidiHdr(std::uint32_t size) : size_(size)
{
    // A zero size allocates nothing, and hdrPointer then returns null.
    if (size == 0)
        return;
    data_ = std::make_unique<std::uint8_t[]>(size);
    hdr_.data = data_.get();
    hdr_.bufferLength = size;
}

bool is_note_off(const TMIDI_Event& e)
{
    // A note-on with velocity 0 counts as a note-off, and is_note_on below never accepts it.
    return e.Event_Type() == 0x80 || (e.Event_Type() == 0x90 && e.Data_Byte_2() == 0);
}

bool is_note_on(const TMIDI_Event& e)
{
    return e.Event_Type() == 0x90 && e.Data_Byte_2() > 0;
}

std::int32_t bytes_to_int(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    // The first argument becomes the highest byte, so the bytes are combined big-endian.
    return static_cast<std::int32_t>((std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | d);
}

std::int32_t bytes_to_word(std::uint8_t a, std::uint8_t b)
{
    return a * 256 + b;
}

QByteArray var_len_bytes(std::uint32_t value)
{
    char buf[5];
    int n = 0;
    // Example: 200 is 1 * 128 + 72. It is stored low group first, as 0x48 then 0x81, and reversed
    // into 0x81 0x48. 0 gives one zero byte, and five bytes cover any 32-bit value.
    buf[n++] = char(value & 0x7F);
    while (value >>= 7)
        buf[n++] = char((value & 0x7F) | 0x80);
    QByteArray out;
    while (n > 0)
        out.append(buf[--n]);
    return out;
}

} // namespace pulvex
