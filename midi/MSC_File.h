#pragma once
// Standard MIDI Files: the writer (format 1, 8 ticks per quarter, so a file tick
// is one container unit) and the reader with its annotated dump of every byte.
#include "midi/MSC_Definitions.h"

#include <QString>
#include <QStringList>

namespace pulvex {

class TMIDI_Container;

class EMIDI_In_File_Error : public EMSC_Error {
public:
    using EMSC_Error::EMSC_Error;
};

class TMIDI_Out_File {
public:
    // Nothing replaces an existing file until save has written the whole new one.
    explicit TMIDI_Out_File(const QString& filename);
    TMIDI_Out_File(const TMIDI_Out_File&) = delete;
    TMIDI_Out_File& operator=(const TMIDI_Out_File&) = delete;

    void save(const TMIDI_Container& container);
    void write_var_len(std::uint32_t value);

    std::uint32_t bytes_written = 0;
    std::uint32_t file_pos = 0;
    std::uint32_t delta = 0;
    int n_tracks = 0;

private:
    void write_byte(std::uint8_t b);
    void write_bytes(const QByteArray& bytes);
    void write_16(std::uint16_t v);
    void write_32(std::uint32_t v);
    void begin_track();
    void end_track();

    QString MIDI_Out;  // the file's name; save writes it whole
    QByteArray image_; // the file, built in memory
};

class TMIDI_In_File {
public:
    explicit TMIDI_In_File(const QString& filename);
    TMIDI_In_File(const TMIDI_In_File&) = delete;
    TMIDI_In_File& operator=(const TMIDI_In_File&) = delete;

    // Reads the whole file into the container (which takes the events); the
    // viewer, when given, receives the dump.
    void load(TMIDI_Container* container, QStringList* viewer);

    std::uint8_t read_byte();
    std::uint32_t read_var_len();
    void flush_line();
    QStringList* Raw_Copy() const { return FRaw_Copy; }

    QStringList* FRaw_Copy = nullptr;
    TMIDI_Container* Container = nullptr;
    std::int64_t bytes_to_be_read = 0;
    int MIDI_Format = 0;
    int n_tracks = 0;
    bool nomerge = false;
    QByteArray line;

private:
    [[noreturn]] void fail(const QString& message);
    std::uint16_t read_16();
    std::uint32_t read_32();
    QByteArray read_text(std::uint32_t n);
    void read_track(int division);
    void append(const QString& text);

    QByteArray MIDI_In; // the whole file
    qsizetype pos_ = 0;
};

} // namespace pulvex
