/*
 * Holds every MIDI port of one direction: a device object per port, a capability for each of its
 * 16 channels, and a thru port. Every port-indexed call goes through check_port, so a bad index
 * throws EMSC_Resource_Error rather than indexing past the tables. The output side opens each port
 * when it is built, gates sends by channel capability, and drives synchronisation messages through
 * the thru port. The input side opens each port and, by default, drains and discards what arrives.
 * Both destructors close and delete their devices through free_ports.
 */
#include "midi/MSC_Resources.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/SafeFormat.h"

namespace pulvex {

TMIDI_Resources::TMIDI_Resources(TMSC_Component* AOwner) : TMSC_Component(AOwner)
{
}

TMIDI_Resources::~TMIDI_Resources() = default;

// Valid ports are 0..FCount-1. With FCount 3, port 3 throws "out of range [0..2]". With no ports
// at all, every index throws.
void TMIDI_Resources::check_port(int port) const
{
    if (port < 0 || port >= FCount)
        throw EMSC_Resource_Error(SafeFormat(QStringLiteral("port (%d) out of range [0..%d]"), port, FCount - 1));
}

// Only the range is checked; whether the port is open is not.
void TMIDI_Resources::SetMIDI_Thru(int port)
{
    check_port(port);
    FMIDI_Thru = port;
}

// Channels are counted 1..16 but stored at channel-1, so channel 1 reads FCap[port][0].
TPort_Capability TMIDI_Resources::Cap(int port, int channel) const
{
    check_port(port);
    if (channel < 1 || channel > 16)
        throw EMSC_Resource_Error(SafeFormat(QStringLiteral("channel (%d) out of range [1..16]"), channel));
    return FCap[static_cast<std::size_t>(port)][static_cast<std::size_t>(channel - 1)];
}

void TMIDI_Resources::SetCap(int port, int channel, TPort_Capability c)
{
    check_port(port);
    if (channel < 1 || channel > 16)
        throw EMSC_Resource_Error(SafeFormat(QStringLiteral("channel (%d) out of range [1..16]"), channel));
    FCap[static_cast<std::size_t>(port)][static_cast<std::size_t>(channel - 1)] = c;
}

TMIDI_Device* TMIDI_Resources::Port(int port) const
{
    check_port(port);
    return PortDevices[static_cast<std::size_t>(port)];
}

QString TMIDI_Resources::Port_Name(int port) const
{
    return Port(port)->ProductName();
}

// Joins with '/' the names of the ports whose channel is set to play; the result is empty when
// none are. A bad channel makes Cap throw.
QString TMIDI_Resources::Channel_Ports(int channel) const
{
    QStringList names;
    for (int p = 0; p < FCount; ++p)
        if (Cap(p, channel) == pcPlay)
            names << Port_Name(p);
    return names.join(u'/');
}

std::uint32_t TMIDI_Resources::Driver_Version(int port) const
{
    return Port(port)->DriverVersion();
}

std::uint32_t TMIDI_Resources::Driver_Version_2(int port) const
{
    return Driver_Version(port);
}

void TMIDI_Resources::Open(int port)
{
    Port(port)->Open();
}

void TMIDI_Resources::Close(int port)
{
    Port(port)->Close();
}

void TMIDI_Resources::open_all()
{
    for (int p = 0; p < FCount; ++p)
        Open(p);
}

void TMIDI_Resources::close_all()
{
    for (int p = 0; p < FCount; ++p)
        Close(p);
}

// Records for each port whether it was already closed, then closes only the open ones, so that
// restore_and_open reopens exactly those.
void TMIDI_Resources::backup_and_close()
{
    closed.resize(static_cast<std::size_t>(FCount));
    for (int p = 0; p < FCount; ++p) {
        closed[static_cast<std::size_t>(p)] = true;
        if (!Port(p)->is_closed()) {
            closed[static_cast<std::size_t>(p)] = false;
            Close(p);
        }
    }
}

// The record must be as long as the port list. Calling this without an earlier backup_and_close
// leaves it empty, which throws unless there are no ports.
void TMIDI_Resources::restore_and_open()
{
    if (closed.size() != static_cast<std::size_t>(FCount))
        throw EMSC_Resource_Error(
            QStringLiteral("restore_and_open: Count of ports seems to have changed since backup"));
    for (int p = 0; p < FCount; ++p)
        if (!closed[static_cast<std::size_t>(p)])
            Open(p);
}

// Gives every channel of the port one capability.
void TMIDI_Resources::set_all(int port, TPort_Capability c)
{
    check_port(port);
    FCap[static_cast<std::size_t>(port)].fill(c);
}

void TMIDI_Resources::port_disable(int port) { set_all(port, pcDisabled); }
void TMIDI_Resources::port_play(int port) { set_all(port, pcPlay); }
void TMIDI_Resources::port_mute(int port) { set_all(port, pcMute); }

// Only channel 1 of the chosen port is tested: if it is disabled, nothing changes and false is
// returned. Otherwise every channel of every port that is not disabled becomes play on the chosen
// port and mute elsewhere. Disabled channels stay disabled on all ports.
bool TMIDI_Resources::port_exclusive_play(int port)
{
    check_port(port);
    if (FCap[static_cast<std::size_t>(port)][0] == pcDisabled)
        return false;
    for (int p = 0; p < FCount; ++p)
        for (auto& c : FCap[static_cast<std::size_t>(p)])
            if (c != pcDisabled)
                c = p == port ? pcPlay : pcMute;
    return true;
}

// Name and device are appended together so that MIDI_Ports and PortDevices keep the same indices.
void TMIDI_Resources::add_port(TMIDI_Device* device)
{
    MIDI_Ports << device->ProductName();
    PortDevices.push_back(device);
}

// A device whose Close throws EMSC_Error is still deleted. Both lists are emptied, but FCount and
// FCap keep their sizes.
void TMIDI_Resources::free_ports()
{
    for (TMIDI_Device* d : PortDevices) {
        try {
            d->Close();
        } catch (const EMSC_Error&) {
            // Freed all the same.
        }
        delete d;
    }
    PortDevices.clear();
    MIDI_Ports.clear();
}

// ---- output

TMIDI_Resources_Out::TMIDI_Resources_Out(TMSC_Component* AOwner) : TMIDI_Resources(AOwner)
{
    // A temporary device is used only to ask for the number of output devices.
    synchronization = false;
    {
        TMIDI_Device_Output probe;
        FCount = probe.NumDevs();
    }
    FCap.assign(static_cast<std::size_t>(FCount), TTrack_Array{});
    // -1 marks "no thru port" when there are no outputs. In the loop, each port whose technology
    // is opt_MidiPort overrides this, so the last such port wins.
    FMIDI_Thru = FCount > 0 ? 0 : -1;
    for (int p = 0; p < FCount; ++p) {
        auto* device = new TMIDI_Device_Output(this);
        PortDevices.push_back(device);
        device->SetDeviceID(p);
        MIDI_Ports << device->ProductName();
        try {
            device->Open();
            port_play(p);
        } catch (const std::exception&) {
            // A port that does not open stays listed, every channel disabled.
            port_disable(p);
        }
        if (device->Technology() == opt_MidiPort)
            SetMIDI_Thru(p);
    }
}

TMIDI_Resources_Out::~TMIDI_Resources_Out()
{
    free_ports();
}

int TMIDI_Resources_Out::Technology(int port) const { return OutPort(port)->Technology(); }
int TMIDI_Resources_Out::Voices(int port) const { return OutPort(port)->Voices(); }
int TMIDI_Resources_Out::Notes(int port) const { return OutPort(port)->Notes(); }
std::uint32_t TMIDI_Resources_Out::Support(int port) const { return OutPort(port)->Support(); }

bool TMIDI_Resources_Out::Is_Open(int port) const
{
    // The range test comes first, so -1 or another bad index gives false instead of throwing.
    // MIDI_Thru_Open relies on this when there is no thru port.
    return port >= 0 && port < FCount && OutPort(port)->Status() == mosOpen;
}

int TMIDI_Resources_Out::Port_Status(int port) const { return OutPort(port)->Status(); }

// Returns the first port whose channel 1 is not disabled and whose technology is not opt_MidiPort,
// or -1 when there is none.
int TMIDI_Resources_Out::find_likely_default() const
{
    for (int p = 0; p < FCount; ++p)
        if (Cap(p, 1) != pcDisabled && Technology(p) != opt_MidiPort)
            return p;
    return -1;
}

bool TMIDI_Resources_Out::MIDI_Thru_Open() const
{
    return Is_Open(FMIDI_Thru);
}

TMIDI_Device_Output* TMIDI_Resources_Out::get_MIDI_thru_port() const
{
    return FMIDI_Thru == -1 ? nullptr : OutPort(FMIDI_Thru);
}

void TMIDI_Resources_Out::send_MIDI_message_to_port(int port, std::uint8_t MidiMessage, std::uint8_t Data1,
                                                    std::uint8_t Data2)
{
    // Sending to a closed or invalid port throws. The channel capability is not consulted at this
    // level.
    if (!Is_Open(port))
        throw EMSC_Resource_Error(
            SafeFormat(QStringLiteral("TMIDI_Resources_Out.send_MIDI_message_to_port: device not allocated: %d"), port));
    OutPort(port)->PutShort(MidiMessage, Data1, Data2);
}

void TMIDI_Resources_Out::send_MIDI_message_to_port(int port, const TMIDI_Event& event)
{
    send_MIDI_message_to_port(port, event.MIDI_Message(), event.Data_Byte_1(), event.Data_Byte_2());
}

void TMIDI_Resources_Out::send_MIDI_message(int port, std::uint8_t MidiMessage, std::uint8_t Data1,
                                            std::uint8_t Data2)
{
    // The channel is the status byte's low nibble plus one, so 0x93 is checked against channel 4.
    // Muted or disabled channels drop the message silently.
    if (Cap(port, (MidiMessage & 0x0F) + 1) == pcPlay)
        send_MIDI_message_to_port(port, MidiMessage, Data1, Data2);
}

void TMIDI_Resources_Out::send_MIDI_message(const TMIDI_Event& event)
{
    send_MIDI_message(event.Port(), event.MIDI_Message(), event.Data_Byte_1(), event.Data_Byte_2());
}

// For each open port, sends control change 123 (all notes off) and then 121 (reset all
// controllers) on all 16 channels. Status bytes run from 0xB0 to 0xBF.
void TMIDI_Resources_Out::notes_off()
{
    for (int p = 0; p < FCount; ++p) {
        if (OutPort(p)->Status() != mosOpen)
            continue;
        try {
            for (int ch = 0; ch < 16; ++ch)
                send_MIDI_message_to_port(p, static_cast<std::uint8_t>(0xB0 + ch), 123, 0);
            for (int ch = 0; ch < 16; ++ch)
                send_MIDI_message_to_port(p, static_cast<std::uint8_t>(0xB0 + ch), 121, 0);
        } catch (const EMSC_Error&) {
            // A port failing half way ends its own messages; the others are still served.
        }
    }
}

void TMIDI_Resources_Out::synchronize(bool sync)
{
    // The flag is raised before the thru port is checked and lowered again on failure, so a failed
    // call leaves synchronisation off.
    if (sync) {
        synchronization = true;
        if (!MIDI_Thru_Open()) {
            synchronization = false;
            throw EMSC_Resource_Error(SafeFormat(
                core::GetLangText(
                    QStringLiteral("midi.thru.inuse"),
                    QStringLiteral("The MIDI output port: %s is in use by another program. "
                                   "Free it in the other program or select another "
                                   "MIDI output port (and be sure it is deselected in "
                                   "each other program).")),
                Port_Name(FMIDI_Thru)));
        }
        send_MIDI_message_to_port(FMIDI_Thru, 0xFA, 0, 0);
        send_MIDI_message_to_port(FMIDI_Thru, 0xFA, 0, 0);
    } else {
        // The stop byte is sent only when synchronisation was active and the thru port is still
        // open.
        if (synced())
            send_MIDI_message_to_port(FMIDI_Thru, 0xFC, 0, 0);
        synchronization = false;
    }
}

// Both conditions are required, so closing the thru port silently suspends every sync send.
bool TMIDI_Resources_Out::synced() const
{
    return synchronization && MIDI_Thru_Open();
}

// Does nothing unless synced, so callers may call it on every tick.
void TMIDI_Resources_Out::send_sync_signal()
{
    if (synced())
        send_MIDI_message_to_port(FMIDI_Thru, 0xFB, 0, 0);
}

void TMIDI_Resources_Out::send_sync_message(std::uint8_t MidiMessage, std::uint8_t Data1, std::uint8_t Data2)
{
    if (synced())
        send_MIDI_message_to_port(FMIDI_Thru, MidiMessage, Data1, Data2);
}

// ---- input

TMIDI_Resources_In::TMIDI_Resources_In(TMSC_Component* AOwner) : TMIDI_Resources(AOwner)
{
    // Input ports use 0 as the thru index, whatever the port count.
    FMIDI_Thru = 0;
    FCount = MidiInCount();
    FCap.assign(static_cast<std::size_t>(FCount), TTrack_Array{});
    for (int p = 0; p < FCount; ++p) {
        auto* device = new TMIDI_Device_Input(this);
        PortDevices.push_back(device);
        device->SetDeviceID(p);
        // Each device starts with MIDI_Record as its handler, so input that nobody reads is still
        // drained.
        device->SetOnMidiInput([this](QObject* s) { MIDI_Record(s); });
        MIDI_Ports << device->ProductName();
        try {
            // Open reports failure here by its result as well as by exceptions; both leave the
            // port listed with every channel disabled.
            if (device->Open())
                port_play(p);
            else
                port_disable(p);
        } catch (const std::exception&) {
            port_disable(p);
        }
    }
}

TMIDI_Resources_In::~TMIDI_Resources_In()
{
    free_ports();
}

// Input ports have no output properties. After the range check, these return fixed values: 0, -1,
// -1 and 0.
int TMIDI_Resources_In::Technology(int port) const { check_port(port); return 0; }
int TMIDI_Resources_In::Voices(int port) const { check_port(port); return -1; }
int TMIDI_Resources_In::Notes(int port) const { check_port(port); return -1; }
std::uint32_t TMIDI_Resources_In::Support(int port) const { check_port(port); return 0; }

bool TMIDI_Resources_In::Is_Open(int port) const
{
    return port >= 0 && port < FCount && InPort(port)->Status() == misOpen;
}

int TMIDI_Resources_In::Port_Status(int port) const { return InPort(port)->Status(); }

// Senders that are not input devices are ignored. Messages are taken one at a time until the queue
// is empty.
void TMIDI_Resources_In::MIDI_Record(QObject* Sender)
{
    auto* device = qobject_cast<TMIDI_Device_Input*>(Sender);
    if (!device)
        return;
    while (device->MessageCount() > 0)
        device->GetMidiEvent();
}

// Replaces the handler on every device. The cast holds because this class only ever adds input
// devices.
void TMIDI_Resources_In::SetOnMidiInput(const TNotifyEvent& handler)
{
    for (TMIDI_Device* d : PortDevices)
        static_cast<TMIDI_Device_Input*>(d)->SetOnMidiInput(handler);
}

} // namespace pulvex
