#pragma once
// The MIDI engine's event objects and small types, shared by its devices,
// files, container and player.
#include "platform/midi/MidiPorts.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace pulvex {

using T7bit = std::uint8_t;          // 0..127
using T14bit = std::uint16_t;        // 0..16383
using TMIDI_Range = int;             // 1..16, a MIDI channel
using TMIDI_Key_Signature = int;     // -7..7

enum TMIDI_Status {
    ms_Note_Off, ms_Note_On, ms_Polyphonic_Aftertouch, ms_Controller_Change, ms_Program_Change,
    ms_Channel_Aftertouch, ms_Pitch_Bend, ms_Begin_SysEx, ms_MTC_Quarter_Frame, ms_Song_Pos_Ptr,
    ms_Song_Select, ms_End_SysEx, ms_Timing_Clock, ms_Start, ms_Continue, ms_Stop, ms_Unknown,
    ms_Active_Sensing, ms_Meta
};

// A failed read or write of a file, or text that is no number where one belongs.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Every error the MIDI engine raises.
class EMSC_Error : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The abstract operations of the engine's base classes.
class EAbstractError : public std::logic_error {
public:
    EAbstractError() : std::logic_error("Abstract Error") {}
};

class TMIDI_Event {
public:
    TMIDI_Event() = default;
    // Assigned in this order: time, channel, type, data 1, data 2.
    TMIDI_Event(std::uint32_t t, TMIDI_Range c, int e, int v, int s);
    virtual ~TMIDI_Event() = default;

    std::uint8_t FMidiMessage = 0;
    std::uint8_t FData1 = 0, FData2 = 0;
    std::uint32_t FTime = 0;
    std::int32_t FPort = 0;
    QByteArray Sysex; // system-exclusive bytes, owned

    std::uint32_t SysexLength() const { return static_cast<std::uint32_t>(Sysex.size()); }

    std::uint32_t Time() const { return FTime; }
    void SetTime(std::uint32_t t) { FTime = t; }
    std::uint8_t MIDI_Message() const { return FMidiMessage; }
    void SetMIDI_Message(std::uint8_t m) { FMidiMessage = m; }
    int Event_Type() const { return FMidiMessage & 0xF0; }
    // Each setter changes only its half of the status byte, whatever it is given.
    void SetEvent_Type(int e) { FMidiMessage = static_cast<std::uint8_t>((e & 0xF0) | (FMidiMessage & 0x0F)); }
    TMIDI_Range Channel() const { return (FMidiMessage & 0x0F) + 1; }
    void SetChannel(TMIDI_Range c) { FMidiMessage = static_cast<std::uint8_t>((FMidiMessage & 0xF0) | ((c - 1) & 0x0F)); }
    std::uint8_t Data_Byte_1() const { return FData1; }
    void SetData_Byte_1(int v) { FData1 = static_cast<std::uint8_t>(v); }
    std::uint8_t Data_Byte_2() const { return FData2; }
    void SetData_Byte_2(int v) { FData2 = static_cast<std::uint8_t>(v); }
    std::int32_t Port() const { return FPort; }
    void SetPort(std::int32_t p) { FPort = p; }
    TMIDI_Status Status() const;

    virtual QString event_text() const;
    virtual QString data1_text() const;
    virtual QString data2_text() const;
    virtual std::uint32_t Size() const;
    virtual QByteArray Text() const { return {}; }
    virtual QString Translated() const;
    virtual void write_event(QIODevice& file) const;

    void read_event(QIODevice& file);
    void save(QIODevice& file) const;
    void load(QIODevice& file);
    std::unique_ptr<TMIDI_Event> copy_event() const;
};

class TMeta_Event : public TMIDI_Event {
public:
    TMeta_Event(int metaType, const QByteArray& text);
    TMeta_Event(std::uint32_t t, TMIDI_Range c, int e, int v, int s) : TMIDI_Event(t, c, e, v, s) {}

    QByteArray FText;

    int Text_Length() const { return static_cast<int>(FText.size()); }
    void SetText(const QByteArray& text) { FText = text; }

    // The text's length goes out as a variable-length quantity, so Size counts it.
    std::uint32_t Size() const override;
    QByteArray Text() const override { return FText; }
    QString Translated() const override;
    void write_event(QIODevice& file) const override;
};

// A system-exclusive buffer as the port layer queues it; the header's user
// field is set by whoever queues it.
class TMyMidiHdr {
public:
    explicit TMyMidiHdr(std::uint32_t size);
    TMyMidiHdr(const TMyMidiHdr&) = delete;
    TMyMidiHdr& operator=(const TMyMidiHdr&) = delete;

    MidiLongBuffer* hdrPointer() { return size_ ? &hdr_ : nullptr; }
    std::uint8_t* sysexPointer() { return data_.get(); }

private:
    std::uint32_t size_;
    MidiLongBuffer hdr_;
    std::unique_ptr<std::uint8_t[]> data_;
};

bool is_note_off(const TMIDI_Event& event);
bool is_note_on(const TMIDI_Event& event);
std::int32_t bytes_to_int(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
std::int32_t bytes_to_word(std::uint8_t a, std::uint8_t b);

// Variable-length quantities of MIDI files: seven bits a byte, high bit set on all but the last.
QByteArray var_len_bytes(std::uint32_t value);

} // namespace pulvex
