/*
 * Wraps one MIDI input port around the port layer's open, buffer and start calls. Open builds a
 * ring and a control block and passes the block to the port callback, and WindowMessage turns the
 * callback's window notices into the OnMIDIInput and OnOverflow events. GetMidiEvent drains the
 * ring one item at a time and hands each sysex buffer back to the port. The device ID, product
 * name and sysex buffer size and count may only change while the port is closed, and Start and
 * Stop do nothing unless it is open.
 */
#include "midi/MSC_In_Device.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/SafeFormat.h"

namespace pulvex {

TMIDI_Device_Input::TMIDI_Device_Input(TMSC_Component* AOwner) : TMIDI_Device(AOwner)
{
    // Held at misCreating while the first device is selected, so SetDeviceID's open check cannot
    // trip; with no input ports installed no device is selected at all.
    FState = misCreating;
    FNumdevs = MidiInCount();
    Handle = AllocateUtilityWindow(this);
    if (FNumdevs > 0)
        SetDeviceID(0);
    FState = misClosed;
}

TMIDI_Device_Input::~TMIDI_Device_Input()
{
    // Close can throw through fail; the catch lets the ring, control block and utility window
    // still be freed when the port refuses to close.
    try {
        if (FMIDIHandle)
            Close();
    } catch (const EMSC_Error&) {
        // Freeing goes on.
    }
    releaseBuffers();
    PCtlInfo.reset();
    DeallocateUtilityWindow(Handle);
}

void TMIDI_Device_Input::fail(MidiResult code)
{
    // The port layer's code is stored before throwing, so a caller that catches the exception can
    // still read it from FError.
    FError = code;
    throw EMSC_Device_In_Error(MidiPortErrorText(code, MidiInErrorText(code)));
}

void TMIDI_Device_Input::SetDeviceID(int id)
{
    // Only a closed or still constructing device may switch; IDs run from 0 to FNumdevs-1, so with
    // no devices every ID is refused.
    if (FState == misOpen)
        throw EMSC_Device_In_Error(QStringLiteral("Change to DeviceID while device was open"));
    if (id < 0 || id >= FNumdevs)
        throw EMSC_Device_In_Error(QStringLiteral("Invalid device ID"));
    // FDeviceID is stored before the capabilities are read, so a failing read throws with the new
    // ID set and the name and version fields still from the old device.
    FDeviceID = id;
    MidiPortCaps caps;
    if (MidiResult r = MidiInCaps(id, caps); r != MidiNoError)
        fail(r);
    FProductName = QString::fromStdString(caps.productName);
    FDriverVersion = caps.driverVersion;
    FMID = caps.mid;
    FPID = caps.pid;
}

void TMIDI_Device_Input::SetProductName(const QString& name)
{
    if (FState == misOpen)
        throw EMSC_Device_In_Error(QStringLiteral("Change to ProductName while device was open"));
    // Scans IDs in order and takes the first exact name match, so of two ports with the same name
    // the lower ID wins; a caps failure on any earlier port aborts the search by throwing.
    for (int id = 0; id < FNumdevs; ++id) {
        MidiPortCaps caps;
        if (MidiResult r = MidiInCaps(id, caps); r != MidiNoError)
            fail(r);
        if (QString::fromStdString(caps.productName) == name) {
            FProductName = name;
            SetDeviceID(id);
            return;
        }
    }
    throw EMSC_Device_In_Error(
        SafeFormat(core::GetLangText(QStringLiteral("midi.in.noname"),
                                     QStringLiteral("MIDI Input Device %s not installed ")),
                   name));
}

void TMIDI_Device_Input::SetSysexBufferSize(std::uint32_t size)
{
    // Size and count only take effect at the next Open, where the sysex buffers are allocated.
    if (FState == misOpen)
        throw EMSC_Device_In_Error(QStringLiteral("Change to SysexBufferSize while device was open"));
    FSysexBufferSize = size;
}

void TMIDI_Device_Input::SetSysexBufferCount(std::uint32_t count)
{
    if (FState == misOpen)
        throw EMSC_Device_In_Error(QStringLiteral("Change to SysexBuffercount while device was open"));
    FSysexBufferCount = count;
}

void TMIDI_Device_Input::SetSysexOnly(bool only)
{
    FSysexOnly = only;
    // Unlike the buffer settings this may change while open: the live control block the callback
    // reads gets the new flag at once.
    if (PCtlInfo)
        PCtlInfo->SysexOnly = only;
}

void TMIDI_Device_Input::releaseBuffers()
{
    ring_destroy(PBuffer);
    // Nulled so Open builds a fresh ring of the current FCapacity, and MessageCount and
    // GetMidiEvent see no ring meanwhile.
    PBuffer = nullptr;
}

void TMIDI_Device_Input::releaseHeaders()
{
    // Unprepares every header still held, then drops the wrappers, which frees their memory; used
    // on the failed-open path while the handle is still valid.
    for (auto& h : MidiHdrs)
        MidiInUnprepare(FMIDIHandle, h->hdrPointer());
    MidiHdrs.clear();
}

bool TMIDI_Device_Input::Open()
{
    if (FState == misOpen)
        return true;
    // The ring is created only if none exists; if that fails, FError is set and false is returned
    // without touching the port.
    if (!PBuffer)
        PBuffer = ring_create(FCapacity);
    if (!PBuffer) {
        FError = MidiErrNoMem;
        return false;
    }
    // The control block survives Close with only its ring pointer cleared, so a reopen reuses it
    // and refreshes the ring, window and sysex flag before the port can call back.
    if (!PCtlInfo)
        PCtlInfo = std::make_unique<TMidiCtlInfo>();
    PCtlInfo->PBuffer = PBuffer;
    PCtlInfo->hWindow = Handle;
    PCtlInfo->SysexOnly = FSysexOnly;

    MidiResult r = MidiInOpen(FMIDIHandle, FDeviceID, &midi_callback, PCtlInfo.get());
    if (r == MidiNoError && FSysexBufferCount > 0 && FSysexBufferSize > 0) {
        // Each header owns a FSysexBufferSize-byte buffer and points back to its wrapper through
        // user. The loop stops at the first prepare failure, and the headers prepared so far stay
        // in MidiHdrs so the cleanup below unprepares them. A count or size of 0 opens with no
        // sysex buffers.
        for (std::uint32_t i = 0; i < FSysexBufferCount && r == MidiNoError; ++i) {
            auto hdr = std::make_unique<TMyMidiHdr>(FSysexBufferSize);
            hdr->hdrPointer()->user = hdr.get();
            r = MidiInPrepare(FMIDIHandle, hdr->hdrPointer());
            if (r == MidiNoError)
                MidiHdrs.push_back(std::move(hdr));
        }
    }
    // Only after every header is prepared are they queued to the port, in order, stopping at the
    // first refusal.
    for (std::size_t i = 0; i < MidiHdrs.size() && r == MidiNoError; ++i)
        r = MidiInAddBuffer(FMIDIHandle, MidiHdrs[i]->hdrPointer());
    if (r == MidiNoError) {
        FState = misOpen;
        return true;
    }
    FError = r;
    // A device opened before a later step failed is reset and closed first, so
    // no callback can reach the ring or the instance data once they are freed.
    if (FMIDIHandle) {
        MidiInReset(FMIDIHandle);
        releaseHeaders();
        MidiInClose(FMIDIHandle);
        FMIDIHandle = 0;
    }
    MidiHdrs.clear();
    // On any failure the ring and control block are freed too, so the next Open starts from
    // scratch.
    releaseBuffers();
    PCtlInfo.reset();
    return false;
}

bool TMIDI_Device_Input::Close()
{
    if (FState != misOpen)
        return true;
    // Marked closed before any port call, so MessageCount, GetMidiEvent and WindowMessage stop
    // using the ring at once; if a later call throws, the device stays closed with the handle
    // still set.
    FState = misClosed;
    if (MidiResult r = MidiInReset(FMIDIHandle); r != MidiNoError)
        fail(r);
    for (auto& h : MidiHdrs)
        if (MidiResult r = MidiInUnprepare(FMIDIHandle, h->hdrPointer()); r != MidiNoError)
            fail(r);
    MidiHdrs.clear();
    if (MidiResult r = MidiInClose(FMIDIHandle); r != MidiNoError)
        fail(r);
    FMIDIHandle = 0;
    // The ring is freed and the control block's pointer to it cleared, while the block itself is
    // kept for the next Open.
    releaseBuffers();
    if (PCtlInfo)
        PCtlInfo->PBuffer = nullptr;
    return true;
}

void TMIDI_Device_Input::Start()
{
    // On a device that is not open, Start and Stop return silently rather than throwing.
    if (FState != misOpen)
        return;
    if (MidiResult r = MidiInStart(FMIDIHandle); r != MidiNoError)
        fail(r);
}

void TMIDI_Device_Input::Stop()
{
    if (FState != misOpen)
        return;
    if (MidiResult r = MidiInStop(FMIDIHandle); r != MidiNoError)
        fail(r);
}

std::uint32_t TMIDI_Device_Input::MessageCount() const
{
    if (FState != misOpen || !PBuffer)
        return 0;
    // Read with acquire ordering, since the ring is filled from the port callback on another
    // thread.
    return PBuffer->EventCount.load(std::memory_order_acquire);
}

std::unique_ptr<TMIDI_Event> TMIDI_Device_Input::GetMidiEvent()
{
    if (FState != misOpen || !PBuffer)
        return nullptr;
    TMidiBufferItem item;
    // A copy is peeked first, so an empty ring returns null without removing anything.
    if (!ring_peek(PBuffer, item))
        return nullptr;
    auto event = std::make_unique<TMIDI_Event>();
    event->SetTime(item.timestamp);
    // Taken off the ring first: a buffer that cannot be queued again must not
    // leave the item there to be handed out twice.
    ring_remove(PBuffer);
    if (!item.sysex) {
        // A short message is packed low byte first: for data 0x643C90 the status is 0x90, byte 1
        // is 0x3C (60) and byte 2 is 0x64 (100).
        event->SetMIDI_Message(static_cast<std::uint8_t>(item.data));
        event->SetData_Byte_1(static_cast<std::uint8_t>(item.data >> 8));
        event->SetData_Byte_2(static_cast<std::uint8_t>(item.data >> 16));
        return event;
    }
    // A sysex item carries the port's long buffer itself; its recorded bytes are copied into the
    // event, then the buffer is prepared and queued again so the port can refill it. If either
    // call throws, the event is lost with the exception and that buffer is not back in the port's
    // queue.
    auto* b = static_cast<MidiLongBuffer*>(item.sysex);
    event->SetMIDI_Message(0xF0);
    if (b->bytesRecorded > 0)
        event->Sysex = QByteArray(reinterpret_cast<const char*>(b->data), b->bytesRecorded);
    if (MidiResult r = MidiInPrepare(FMIDIHandle, b); r != MidiNoError)
        fail(r);
    if (MidiResult r = MidiInAddBuffer(FMIDIHandle, b); r != MidiNoError)
        fail(r);
    return event;
}

void TMIDI_Device_Input::WindowMessage(unsigned message, std::uintptr_t)
{
    // The callback's notices arrive here on the application's thread; input is reported only while
    // open and only if the ring still holds something, so a notice for data already drained fires
    // no event.
    if (message == WM_MIDI_INPUT_DATA) {
        if (FOnMIDIInput && FState == misOpen && MessageCount() > 0)
            FOnMIDIInput(this);
    } else if (message == WM_MIDI_OVERFLOW) {
        if (FOnOverflow && FState == misOpen)
            FOnOverflow(this);
    }
}

} // namespace pulvex
