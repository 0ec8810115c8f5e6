/*
 * Declares the per-direction MIDI port tables: a base class with the shared capability grid, port
 * list and open/close bookkeeping, plus output and input subclasses that supply the
 * device-specific queries. The output class adds the send paths and synchronisation through its
 * thru port. The input class adds handler routing for arriving messages.
 */
#pragma once
// Every MIDI port of one direction: a device per port, a capability per port
// and channel, the thru port, and the sending operations.
#include "midi/MSC_In_Device.h"
#include "midi/MSC_Out_Device.h"

#include <QStringList>

#include <array>
#include <vector>

namespace pulvex {

// The values are ordered: disabled, mute, play. Each channel of each port holds exactly one of
// them.
enum TPort_Capability : std::uint8_t { pcDisabled = 0, pcMute = 1, pcPlay = 2 };
using TTrack_Array = std::array<TPort_Capability, 16>; // channel 1..16 at [channel - 1]

// Thrown for bad port or channel indices, sends to closed ports, and a port count that changed
// between backup and restore.
class EMSC_Resource_Error : public EMSC_Error {
public:
    using EMSC_Error::EMSC_Error;
};

class TMIDI_Resources : public TMSC_Component {
    Q_OBJECT
public:
    explicit TMIDI_Resources(TMSC_Component* AOwner = nullptr);
    ~TMIDI_Resources() override;

    // Fixed by the subclass constructors; it sizes FCap and bounds every port index.
    int FCount = 0;
    // -1 on the output side means no thru port.
    int FMIDI_Thru = 0;
    // One 16-channel row per port, indexed by port.
    std::vector<TTrack_Array> FCap;
    QStringList MIDI_Ports;              // product names, in port order
    std::vector<TMIDI_Device*> PortDevices; // the device of each line
    // Only the output side raises it, in synchronize.
    bool synchronization = false;
    // Filled by backup_and_close: true for a port that was already closed. Read by
    // restore_and_open.
    std::vector<bool> closed;

    int Count() const { return FCount; }
    int MIDI_Thru() const { return FMIDI_Thru; }
    void SetMIDI_Thru(int port);
    TPort_Capability Cap(int port, int channel) const;
    void SetCap(int port, int channel, TPort_Capability c);
    TMIDI_Device* Port(int port) const;

    virtual QString Port_Name(int port) const;
    virtual QString Channel_Ports(int channel) const;
    virtual std::uint32_t Driver_Version(int port) const;
    virtual int Technology(int port) const = 0;
    virtual std::uint32_t Driver_Version_2(int port) const;
    virtual int Voices(int port) const = 0;
    virtual int Notes(int port) const = 0;
    virtual std::uint32_t Support(int port) const = 0;
    virtual bool Is_Open(int port) const = 0;
    virtual int Port_Status(int port) const = 0;
    virtual void Open(int port);
    virtual void Close(int port);
    // The base throws EAbstractError; only the output class supplies a real answer.
    virtual int find_likely_default() const { throw EAbstractError(); }

    void open_all();
    void close_all();
    void backup_and_close();
    void restore_and_open();
    void port_disable(int port);
    void port_play(int port);
    void port_mute(int port);
    bool port_exclusive_play(int port);

protected:
    void check_port(int port) const;
    void set_all(int port, TPort_Capability c);
    void add_port(TMIDI_Device* device);
    void free_ports();
};

class TMIDI_Resources_Out : public TMIDI_Resources {
    Q_OBJECT
public:
    explicit TMIDI_Resources_Out(TMSC_Component* AOwner = nullptr);
    ~TMIDI_Resources_Out() override;

    // Relies on the output constructor filling PortDevices only with output devices.
    TMIDI_Device_Output* OutPort(int port) const { return static_cast<TMIDI_Device_Output*>(Port(port)); }

    int Technology(int port) const override;
    int Voices(int port) const override;
    int Notes(int port) const override;
    std::uint32_t Support(int port) const override;
    bool Is_Open(int port) const override;
    int Port_Status(int port) const override;
    int find_likely_default() const override;

    bool MIDI_Thru_Open() const;
    TMIDI_Device_Output* get_MIDI_thru_port() const;
    void send_MIDI_message_to_port(int port, std::uint8_t MidiMessage, std::uint8_t Data1, std::uint8_t Data2);
    void send_MIDI_message_to_port(int port, const TMIDI_Event& event);
    void send_MIDI_message(int port, std::uint8_t MidiMessage, std::uint8_t Data1, std::uint8_t Data2);
    void send_MIDI_message(const TMIDI_Event& event);
    void notes_off();
    void synchronize(bool sync);
    bool synced() const;
    void send_sync_signal();
    void send_sync_message(std::uint8_t MidiMessage, std::uint8_t Data1, std::uint8_t Data2);
};

class TMIDI_Resources_In : public TMIDI_Resources {
    Q_OBJECT
public:
    explicit TMIDI_Resources_In(TMSC_Component* AOwner = nullptr);
    ~TMIDI_Resources_In() override;

    // Relies on the input constructor filling PortDevices only with input devices.
    TMIDI_Device_Input* InPort(int port) const { return static_cast<TMIDI_Device_Input*>(Port(port)); }

    int Technology(int port) const override;
    int Voices(int port) const override;
    int Notes(int port) const override;
    std::uint32_t Support(int port) const override;
    bool Is_Open(int port) const override;
    int Port_Status(int port) const override;

    // The default input handler: what arrives is taken and discarded.
    void MIDI_Record(QObject* Sender);
    void SetOnMidiInput(const TNotifyEvent& handler);
};

} // namespace pulvex
