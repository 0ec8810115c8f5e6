/*
 * Drives one MIDI output port: selecting a device copies its capabilities into the object's
 * fields, Open and Close manage the port handle, and PutShort and PutLong send messages. Each long
 * message stays owned by pending_ from sending until the port's done notice reaches WindowMessage,
 * which unprepares and frees it and fires OnMIDIOutput. Port-layer failures become
 * EMSC_Device_Out_Error through fail, with the code kept in FError.
 */
#include "midi/MSC_Out_Device.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/SafeFormat.h"

#include <cstring>

namespace pulvex {

// Overwritten by every call to Open, whether the device was already open, newly opened or failed
// to open.
MidiHandle Last_MIDI_Out_Handle = 0;

QString OutPortTechName(OutPortTech t)
{
    // Indexed directly by t, so this order must follow OutPortTech's numeric values.
    static const char* const names[] = {"None", "MIDI Port", "Generic Synth", "Square Wave Synth", "FM Synth",
                                        "MIDI Mapper"};
    return QString::fromLatin1(names[t]);
}

TMIDI_Device_Output::TMIDI_Device_Output(TMSC_Component* AOwner) : TMIDI_Device(AOwner)
{
    // Unlike the input device, no device is selected here; that waits for SetDeviceID,
    // SetProductName or SetTechnology.
    FState = mosClosed;
    FNumdevs = MidiOutCount();
    Handle = AllocateUtilityWindow(this);
}

TMIDI_Device_Output::~TMIDI_Device_Output()
{
    try {
        if (FState == mosOpen)
            Close();
    } catch (const EMSC_Error&) {
        // Freeing goes on; the port layer forgets the handle either way.
    }
    PCtlInfo.reset();
    DeallocateUtilityWindow(Handle);
}

void TMIDI_Device_Output::fail(MidiResult code)
{
    FError = code;
    throw EMSC_Device_Out_Error(MidiPortErrorText(code, MidiOutErrorText(code)));
}

void TMIDI_Device_Output::SetDeviceID(int id)
{
    if (FState == mosOpen)
        throw EMSC_Device_Out_Error(QStringLiteral("Change to DeviceID while device was open"));
    // IDs at or above FNumdevs are refused, except MidiMapperId, which selects the mapper.
    if (id >= FNumdevs && id != MidiMapperId)
        throw EMSC_Device_Out_Error(QStringLiteral("Invalid device ID"));
    FDeviceID = id;
    MidiPortCaps caps;
    if (MidiResult r = MidiOutCaps(id, caps); r != MidiNoError)
        fail(r);
    FProductName = QString::fromStdString(caps.productName);
    FDriverVersion = caps.driverVersion;
    // Only the low byte of the technology field is kept, and find_id compares the same byte.
    FTechnology = static_cast<OutPortTech>(caps.technology & 0xFF);
    FVoices = caps.voices;
    FNotes = caps.notes;
    FChannelMask = caps.channelMask;
    FSupport = caps.support;
    // Support bits: 1 volume, 2 separate left and right volume, 4 patch caching; support 5 gives
    // FVolume and FPatchCache true and FLRVolume false.
    FVolume = (FSupport & 1) != 0;
    FLRVolume = (FSupport & 2) != 0;
    FPatchCache = (FSupport & 4) != 0;
}

int TMIDI_Device_Output::find_id(const std::function<bool(const MidiPortCaps&)>& match)
{
    // Starts at MidiMapperId so the mapper is tried before the numbered ports; a caps failure on
    // any port aborts the search by throwing.
    for (int id = MidiMapperId; id < FNumdevs; ++id) {
        MidiPortCaps caps;
        if (MidiResult r = MidiOutCaps(id, caps); r != MidiNoError)
            fail(r);
        if (match(caps))
            return id;
    }
    return -2;
}

void TMIDI_Device_Output::SetProductName(const QString& name)
{
    if (FState == mosOpen)
        throw EMSC_Device_Out_Error(QStringLiteral("Change to ProductName while device was open"));
    const int id = find_id([&](const MidiPortCaps& c) { return QString::fromStdString(c.productName) == name; });
    if (id == -2)
        throw EMSC_Device_Out_Error(
            SafeFormat(core::GetLangText(QStringLiteral("midi.out.noname"),
                                         QStringLiteral("MIDI output Device %s not installed")),
                       name));
    FProductName = name;
    // SetDeviceID rereads the same port's caps, so the name is written again with the same value.
    SetDeviceID(id);
}

void TMIDI_Device_Output::SetTechnology(OutPortTech t)
{
    if (FState == mosOpen)
        throw EMSC_Device_Out_Error(QStringLiteral("Change to Product Technology while device was open"));
    // The first port whose technology byte equals t wins; FTechnology is then rewritten by
    // SetDeviceID with that same byte.
    const int id = find_id([&](const MidiPortCaps& c) { return (c.technology & 0xFF) == t; });
    if (id == -2)
        throw EMSC_Device_Out_Error(
            SafeFormat(core::GetLangText(QStringLiteral("midi.out.notech"),
                                         QStringLiteral("MIDI output technology %s not installed")),
                       OutPortTechName(t)));
    FTechnology = t;
    SetDeviceID(id);
}

bool TMIDI_Device_Output::Open()
{
    // Opening an open device again would lose its handle to the port layer.
    if (FState == mosOpen) {
        Last_MIDI_Out_Handle = FMIDIHandle;
        return true;
    }
    if (!PCtlInfo)
        PCtlInfo = std::make_unique<TMidiCtlInfo>();
    PCtlInfo->hWindow = Handle;
    MidiHandle h = 0;
    // h is published even when the open fails, so Last_MIDI_Out_Handle then holds whatever
    // MidiOutOpen left in it; the control block is freed before the throw.
    const MidiResult r = MidiOutOpen(h, FDeviceID, &midi_callback, PCtlInfo.get());
    FMIDIHandle = h;
    Last_MIDI_Out_Handle = h;
    if (r != MidiNoError) {
        PCtlInfo.reset();
        fail(r);
    }
    FState = mosOpen;
    return true;
}

bool TMIDI_Device_Output::Close()
{
    // Returns false, not true, when not open; a refused close throws with the state still open and
    // the handle unchanged.
    if (FState != mosOpen)
        return false;
    if (MidiResult r = MidiOutClose(FMIDIHandle); r != MidiNoError)
        fail(r);
    FMIDIHandle = 0;
    FState = mosClosed;
    return true;
}

void TMIDI_Device_Output::PutShort(std::uint8_t MidiMessage, std::uint8_t Data1, std::uint8_t Data2)
{
    // Status goes in the low byte, Data1 in the next and Data2 in the third: 0x90, 60, 100 gives
    // 0x643C90.
    const std::uint32_t m = MidiMessage + 256u * Data1 + 65536u * Data2;
    if (MidiResult r = MidiOutShort(FMIDIHandle, m); r != MidiNoError)
        fail(r);
}

void TMIDI_Device_Output::PutLong(const void* data, std::uint32_t length)
{
    // The wrapper sized to length owns the buffer; a null header throws as an invalid parameter
    // before anything is copied.
    auto hdr = std::make_unique<TMyMidiHdr>(length);
    MidiLongBuffer* b = hdr->hdrPointer();
    if (!b)
        fail(MidiErrInvalidParam);
    std::memcpy(hdr->sysexPointer(), data, length);
    b->user = hdr.get();
    if (MidiResult r = MidiOutPrepare(FMIDIHandle, b); r != MidiNoError)
        fail(r);
    // Kept until the done notice; one that never comes is freed with the device.
    pending_[b] = std::move(hdr);
    // A refused send removes the entry again, which frees the wrapper before the throw.
    if (MidiResult r = MidiOutLong(FMIDIHandle, b); r != MidiNoError) {
        pending_.erase(b);
        fail(r);
    }
}

void TMIDI_Device_Output::PutMidiEvent(const TMIDI_Event& event)
{
    // Only here is the open state checked; a non-empty Sysex goes out as one long message,
    // anything else as a short one from the three bytes.
    if (FState != mosOpen)
        throw EMSC_Device_Out_Error(QStringLiteral("MIDI Output device not open"));
    if (!event.Sysex.isEmpty())
        PutLong(event.Sysex.constData(), event.SysexLength());
    else
        PutShort(event.MIDI_Message(), event.Data_Byte_1(), event.Data_Byte_2());
}

void TMIDI_Device_Output::SetVolume(std::uint16_t Left, std::uint16_t Right)
{
    // Left volume in the low 16 bits, right in the high: Left 0xFFFF and Right 0x8000 give
    // 0x8000FFFF. It is addressed by device ID, not by the open handle.
    if (MidiResult r = MidiOutSetVolume(FDeviceID, Left + 65536u * Right); r != MidiNoError)
        fail(r);
}

void TMIDI_Device_Output::WindowMessage(unsigned message, std::uintptr_t param)
{
    if (message != WM_MIDI_OUTPUT_DONE)
        return;
    // param is the finished buffer's address; a notice for a buffer not in pending_ is ignored, so
    // each buffer is unprepared and freed once.
    auto it = pending_.find(reinterpret_cast<MidiLongBuffer*>(param));
    if (it == pending_.end())
        return;
    MidiOutUnprepare(FMIDIHandle, it->first);
    pending_.erase(it);
    if (FOnMIDIOutput)
        FOnMIDIOutput(this);
}

} // namespace pulvex
