#pragma once
// One MIDI input port: the callback stores what arrives in a ring, and the
// device hands it out as events on the application's thread.
#include "midi/MSC_Device.h"

#include <memory>
#include <vector>

namespace pulvex {

class TMIDI_Device_Input : public TMIDI_Device {
    Q_OBJECT
public:
    explicit TMIDI_Device_Input(TMSC_Component* AOwner = nullptr);
    ~TMIDI_Device_Input() override;

    MidiHandle FMIDIHandle = 0;
    MidiInputState FState = misCreating;
    bool FSysexOnly = false;
    std::uint32_t FCapacity = 1024;
    TCircularBuffer* PBuffer = nullptr;
    TNotifyEvent FOnMIDIInput, FOnOverflow;
    std::uint32_t FSysexBufferSize = 4096;
    std::uint32_t FSysexBufferCount = 16;
    std::vector<std::unique_ptr<TMyMidiHdr>> MidiHdrs;
    std::unique_ptr<TMidiCtlInfo> PCtlInfo;

    std::uint32_t Capacity() const { return FCapacity; }
    void SetCapacity(std::uint32_t c) { FCapacity = c; }
    std::uint32_t SysexBufferSize() const { return FSysexBufferSize; }
    void SetSysexBufferSize(std::uint32_t size);
    std::uint32_t SysexBufferCount() const { return FSysexBufferCount; }
    void SetSysexBufferCount(std::uint32_t count);
    bool SysexOnly() const { return FSysexOnly; }
    void SetSysexOnly(bool only);
    void SetOnMidiInput(TNotifyEvent e) { FOnMIDIInput = std::move(e); }
    void SetOnOverflow(TNotifyEvent e) { FOnOverflow = std::move(e); }
    MidiHandle MIDIHandle() const { return FMIDIHandle; }
    std::uint32_t MessageCount() const;
    MidiInputState Status() const { return FState; }

    void SetDeviceID(int id) override;
    void SetProductName(const QString& name) override;
    bool Open() override;
    bool Close() override;
    bool is_opened() const override { return FState == misOpen; }
    bool is_closed() const override { return FState == misClosed; }
    void Start();
    void Stop();
    // The next message as an event the caller owns; null when there is none.
    std::unique_ptr<TMIDI_Event> GetMidiEvent();

    void WindowMessage(unsigned message, std::uintptr_t param) override;

private:
    [[noreturn]] void fail(MidiResult code);
    void releaseBuffers();
    void releaseHeaders();
};

} // namespace pulvex
