/*
 * Writes a Standard MIDI File by building the whole image in memory and saving it in one step, and
 * reads one by loading the whole file and walking it with a read position. The writer emits a
 * header, a conductor track, then one track for each number 1 to 16 that has voices, and patches
 * each track's length in once its end is reached. The reader checks the header, then parses each
 * track's deltas, running status, channel, sysex and meta events into container events, while an
 * optional dump line collects each byte and note and is flushed once per event.
 */
#include "midi/MSC_File.h"

#include "midi/MSC_Container.h"
#include "platform/core/CoreTexts.h"
#include "platform/core/Cp1251.h"
#include "platform/core/DataFiles.h"
#include "platform/core/SafeFormat.h"

#include <QBuffer>
#include <QFile>

namespace pulvex {

// ---- writer

TMIDI_Out_File::TMIDI_Out_File(const QString& filename) : MIDI_Out(filename)
{
    bytes_written = 0;
}

void TMIDI_Out_File::write_byte(std::uint8_t b)
{
    image_.append(char(b));
    // begin_track resets this count, so at end_track it holds only the length of the track's body.
    ++bytes_written;
}

void TMIDI_Out_File::write_bytes(const QByteArray& bytes)
{
    image_.append(bytes);
    bytes_written += static_cast<std::uint32_t>(bytes.size());
}

void TMIDI_Out_File::write_16(std::uint16_t v)
{
    write_byte(std::uint8_t(v >> 8));
    write_byte(std::uint8_t(v));
}

void TMIDI_Out_File::write_32(std::uint32_t v)
{
    write_16(std::uint16_t(v >> 16));
    write_16(std::uint16_t(v));
}

void TMIDI_Out_File::write_var_len(std::uint32_t value)
{
    write_bytes(var_len_bytes(value));
}

void TMIDI_Out_File::begin_track()
{
    write_bytes("MTrk");
    // Remembers where the four length bytes go and writes zero there; the count restarts after
    // them, since a chunk's length leaves out its own header.
    file_pos = static_cast<std::uint32_t>(image_.size());
    write_32(0);
    bytes_written = 0;
}

void TMIDI_Out_File::end_track()
{
    write_var_len(0);
    // The zero delta and the end-of-track event count toward the length, which is then patched in
    // with the most significant byte first.
    write_bytes(QByteArray("\xFF\x2F\x00", 3));
    const std::uint32_t length = bytes_written;
    for (int i = 0; i < 4; ++i)
        image_[file_pos + i] = char(length >> (24 - 8 * i));
}

void TMIDI_Out_File::save(const TMIDI_Container& container)
{
    n_tracks = 0;
    // The header adds one for the conductor track, so three numbers with voices announce four
    // tracks.
    for (int c = 1; c <= 16; ++c)
        if (container.Voice_Count(c) > 0)
            ++n_tracks;
    write_bytes("MThd");
    write_32(6);
    write_16(1);
    write_16(std::uint16_t(n_tracks + 1));
    write_16(8);

    // The conductor track: time signature and tempo.
    begin_track();
    // dd is the denominator's power of two: Rythm 4 passes at 2 and 4 and stops at 8, giving 2;
    // Rythm 8 gives 3; Rythm 1 gives 0.
    int dd = 0;
    while ((2 << dd) <= container.Rythm())
        ++dd;
    write_var_len(0);
    write_bytes(QByteArray("\xFF\x58\x04", 3));
    write_byte(std::uint8_t(container.Beats()));
    write_byte(std::uint8_t(dd));
    write_byte(std::uint8_t(container.Ticks_Per_Quarter()));
    write_byte(8);
    write_var_len(0);
    write_bytes(QByteArray("\xFF\x51\x03", 3));
    // The tempo takes three bytes, high first, so only the low 24 bits of Micro_SPQ reach the
    // file.
    const auto tempo = static_cast<std::uint32_t>(container.Micro_SPQ());
    write_byte(std::uint8_t(tempo >> 16));
    write_byte(std::uint8_t(tempo >> 8));
    write_byte(std::uint8_t(tempo));
    end_track();

    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    for (int c = 1; c <= 16; ++c) {
        if (container.Voice_Count(c) == 0)
            continue;
        begin_track();
        // Each track opens with a track-name meta event at time zero, its text converted to
        // Cp1251.
        TMeta_Event name(0x03, ToCp1251(container.Track_Name(c)));
        name.SetPort(c);
        write_var_len(0);
        sink.buffer().clear();
        sink.seek(0);
        name.write_event(sink);
        write_bytes(sink.buffer());
        // Tracks take events by their port, not by their channel.
        std::uint32_t previous = 0;
        // Every track walks the whole event list and keeps only its own port's events, so the list
        // must already be in time order; each delta counts from the previous event that was kept.
        for (int k = 0; k < container.Count(); ++k) {
            const TMIDI_Event& e = *container.Event(k);
            if (e.Port() != c)
                continue;
            // An earlier time would make the unsigned delta wrap around, so saving stops and
            // reports the event's index.
            if (e.Time() < previous)
                throw EMSC_Error(SafeFormat(
                    core::GetLangText(QStringLiteral("midi.file.order"),
                                      QStringLiteral("events out of time order at index %d")),
                    k));
            write_var_len(e.Time() - previous);
            previous = e.Time();
            sink.buffer().clear();
            sink.seek(0);
            e.write_event(sink);
            write_bytes(sink.buffer());
        }
        end_track();
    }

    // The whole-file writer checks every byte and the sync, so a full disk is
    // an error and the old file stays.
    QString error;
    // Nothing reaches the disk before this call, so an exception thrown above leaves the existing
    // file as it was.
    if (!WriteWholeFile(MIDI_Out, image_, &error, kKeepFileMode))
        throw EInOutError(error);
}

// ---- reader

TMIDI_In_File::TMIDI_In_File(const QString& filename)
{
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(SafeFormat(core::GetLangText(QStringLiteral("files.open"),
                                                       QStringLiteral("Cannot open file \"%s\"")),
                                     filename) +
                          QStringLiteral(". ") + f.errorString());
    MIDI_In = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(SafeFormat(core::GetLangText(QStringLiteral("files.read"),
                                                       QStringLiteral("Cannot read file \"%s\"")),
                                     filename) +
                          QStringLiteral(". ") + f.errorString());
}

// The dump line is only built for a raw copy: reading a long file without one
// must not format every byte.
void TMIDI_In_File::append(const QString& text)
{
    if (FRaw_Copy)
        line.append(ToCp1251(text));
}

void TMIDI_In_File::flush_line()
{
    if (FRaw_Copy) {
        QString shown;
        shown.reserve(line.size());
        // Bytes below 0x20 or from 0x80 up show as a backslash and two hex digits, so translated
        // notes outside ASCII, already converted to Cp1251, appear as escapes.
        for (char ch : line) {
            const auto b = static_cast<std::uint8_t>(ch);
            if (b < 0x20 || b >= 0x80)
                shown += u'\\' + SafeFormat(QStringLiteral("%2.2x"), int(b));
            else
                shown += QChar(b);
        }
        FRaw_Copy->append(shown);
    }
    line.clear();
}

void TMIDI_In_File::fail(const QString& message)
{
    append(message);
    flush_line();
    throw EMIDI_In_File_Error(message);
}

std::uint8_t TMIDI_In_File::read_byte()
{
    // Every read passes through here, so a file cut short anywhere fails with the EOF message.
    if (pos_ >= MIDI_In.size())
        fail(core::GetLangText(QStringLiteral("midi.file.eof"),
                               QStringLiteral("Unexpected EOF in MIDI file.")));
    const auto b = static_cast<std::uint8_t>(MIDI_In.at(pos_++));
    if (FRaw_Copy) {
        static const char hex[] = "0123456789ABCDEF";
        line.append(' ').append(hex[b >> 4]).append(hex[b & 15]);
    }
    // bytes_to_be_read is signed, so an event that runs past the track's declared size drives it
    // below zero, and the track loop ends.
    --bytes_to_be_read;
    return b;
}

std::uint16_t TMIDI_In_File::read_16()
{
    // The high byte is read in its own statement because the order of two calls inside one
    // expression is unspecified.
    const std::uint16_t hi = read_byte();
    return static_cast<std::uint16_t>((hi << 8) | read_byte());
}

std::uint32_t TMIDI_In_File::read_32()
{
    const std::uint32_t hi = read_16();
    return (hi << 16) | read_16();
}

std::uint32_t TMIDI_In_File::read_var_len()
{
    std::uint32_t value = 0;
    int count = 0;
    std::uint8_t b;
    do {
        b = read_byte();
        // Each byte adds seven bits, high first, for as long as its top bit is set: 0x81 0x00
        // gives 1 * 128 + 0 = 128.
        value = value * 128 + (b & 0x7F);
        ++count;
    } while (b & 0x80);
    append(SafeFormat(QStringLiteral("[%d = %d] "), count, qulonglong(value)));
    return value;
}

QByteArray TMIDI_In_File::read_text(std::uint32_t n)
{
    // A length beyond the file's end runs into its end, reserving nothing on the way.
    QByteArray text;
    text.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(n, std::uint64_t(MIDI_In.size() - pos_))));
    for (std::uint32_t i = 0; i < n; ++i)
        text.append(char(read_byte()));
    return text;
}

void TMIDI_In_File::load(TMIDI_Container* container, QStringList* viewer)
{
    Container = container;
    FRaw_Copy = viewer;
    // Both the name and the length are read before the test, so a file shorter than eight bytes
    // fails as EOF.
    const QByteArray name = read_text(4);
    const std::uint32_t length = read_32();
    if (name != "MThd" || length != 6)
        fail(core::GetLangText(QStringLiteral("midi.file.nomthd"),
                               QStringLiteral("This is not a legal MIDI file. MThd header lacks")));
    append(QStringLiteral(" ; header chunk"));
    flush_line();
    MIDI_Format = read_16();
    n_tracks = read_16();
    const int division = read_16();
    append(SafeFormat(QStringLiteral(" ; Format = %d, tracks = %d, division = %d"), MIDI_Format, n_tracks, division));
    if (Container)
        Container->SetDivision(division);
    flush_line();
    // Below 8 ticks a quarter the conversion to 32nd notes would divide by zero.
    if (division < 8)
        fail(SafeFormat(core::GetLangText(QStringLiteral("midi.file.division"),
                                          QStringLiteral("Division %d is not supported")),
                        division));
    for (int t = 0; t < n_tracks; ++t)
        read_track(division);
}

void TMIDI_In_File::read_track(int division)
{
    if (read_text(4) != "MTrk")
        fail(
            core::GetLangText(QStringLiteral("midi.file.nomtrk"),
                              QStringLiteral("This is not a legal MIDI file. Track header lacks")));
    const std::uint32_t size = read_32();
    // The count starts here, after the eight header bytes have been read, so they are not part of
    // it.
    bytes_to_be_read = size;
    append(SafeFormat(QStringLiteral(" ; Track header, size = %d"), qulonglong(size)));
    flush_line();

    // divisor is the number of file ticks in one container unit, an eighth of a quarter: division
    // 480 gives 60, so an event at tick 960, two quarters in, gets time 16; ticks between units
    // round down.
    const std::uint32_t divisor = static_cast<std::uint32_t>(division) >> 3;
    std::uint8_t running = 0;
    std::uint32_t sum = 0;
    while (bytes_to_be_read > 0) {
        const std::uint32_t delta = read_var_len();
        // The delta's hex bytes are dropped from the dump line and replaced by the delta in
        // decimal.
        line.clear();
        append(SafeFormat(QStringLiteral("%5d:"), qulonglong(delta)));
        sum += delta;
        const std::uint8_t b = read_byte();
        bool fromRunning = false;
        // Every status byte becomes the running status, F0 and FF included; a data byte that opens
        // a track fails, and one that follows a non-channel status reaches the unrecognized
        // branch.
        if (b >= 0x80)
            running = b;
        else if (running == 0)
            fail(core::GetLangText(QStringLiteral("midi.file.runningstatus"),
                                   QStringLiteral("Unexpected running status")));
        else
            fromRunning = true;

        int dataBytes = 0;
        switch (running >> 4) {
        // The status's high nibble sets the data count: note off, note on, poly aftertouch,
        // controller and pitch bend take two, program change and channel pressure take one, and
        // system statuses take none.
        case 0x8: case 0x9: case 0xA: case 0xB: case 0xE: dataBytes = 2; break;
        case 0xC: case 0xD: dataBytes = 1; break;
        default: break;
        }

        std::unique_ptr<TMIDI_Event> event;
        if (dataBytes > 0) {
            const std::uint8_t d1 = fromRunning ? b : read_byte();
            const std::uint8_t d2 = dataBytes == 2 ? read_byte() : 0;
            event = std::make_unique<TMIDI_Event>(0, (running & 0x0F) + 1, running & 0xF0, d1, d2);
        } else if (b == 0xF0 || b == 0xF7) {
            const std::uint32_t n = read_var_len();
            const QByteArray data = read_text(n);
            event = std::make_unique<TMeta_Event>(b, data);
            append(SafeFormat(b == 0xF0 ? QStringLiteral(" ; Sysex (F0): %d - ") : QStringLiteral(" ; End of Sysex (F7): %d - "),
                       qulonglong(n)));
            if (FRaw_Copy)
                line.append(data);
        } else if (b == 0xFF) {
            const std::uint8_t type = read_byte();
            const std::uint32_t n = read_var_len();
            event = std::make_unique<TMeta_Event>(type, read_text(n));
            if (FRaw_Copy)
                append(QStringLiteral(" ; ") + event->Translated());
        } else {
            // Nothing more is read for an unrecognized byte; parsing goes on with the next byte,
            // read as a delta.
            append(QStringLiteral("; Unrecognized uInt8"));
        }

        if (event) {
            event->SetTime(sum / divisor);
            event->SetPort(0);
            const int index = Container ? Container->store_event(std::move(event)) : -1;
            if (sum == 0 && index > 1000)
                append(SafeFormat(QStringLiteral("?Anomaly? i = %d"), index));
        }
        flush_line();
    }
}

} // namespace pulvex
