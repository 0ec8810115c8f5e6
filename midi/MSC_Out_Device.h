/*
 * Declares the output port class and the name helper for its technology values. The class keeps
 * the port's reported capabilities as plain fields filled by SetDeviceID and owns every long
 * message it sent until the done notice arrives.
 */
#pragma once
// One MIDI output port.
#include "midi/MSC_Device.h"

#include <functional>
#include <map>
#include <memory>

namespace pulvex {

// The handle the most recent opening of an output left; null when it failed.
extern MidiHandle Last_MIDI_Out_Handle;

// Used for the not-installed error in SetTechnology.
QString OutPortTechName(OutPortTech t);

class TMIDI_Device_Output : public TMIDI_Device {
    Q_OBJECT
public:
    explicit TMIDI_Device_Output(TMSC_Component* AOwner = nullptr);
    ~TMIDI_Device_Output() override;

    // mosOpen between a successful Open and Close; the setters that pick a device throw while it
    // holds.
    midioutputState FState = mosClosed;
    std::unique_ptr<TMidiCtlInfo> PCtlInfo;
    OutPortTech FTechnology = opt_Synth;
    // Copied from the port caps on each SetDeviceID; zero until a device is selected.
    std::uint16_t FVoices = 0, FNotes = 0, FChannelMask = 0;
    std::uint32_t FSupport = 0;
    // Derived from FSupport bits 1, 2 and 4.
    bool FVolume = false, FLRVolume = false, FPatchCache = false;
    TNotifyEvent FOnMIDIOutput;
    MidiHandle FMIDIHandle = 0;

    void SetOnmidioutput(TNotifyEvent e) { FOnMIDIOutput = std::move(e); }
    MidiHandle MIDIHandle() const { return FMIDIHandle; }
    OutPortTech Technology() const { return FTechnology; }
    // Picks the first port, mapper included, whose technology matches t, and throws if none does.
    void SetTechnology(OutPortTech t);
    std::uint16_t Voices() const { return FVoices; }
    std::uint16_t Notes() const { return FNotes; }
    std::uint16_t ChannelMask() const { return FChannelMask; }
    std::uint32_t Support() const { return FSupport; }
    bool Volume() const { return FVolume; }
    bool LRVolume() const { return FLRVolume; }
    bool PatchCache() const { return FPatchCache; }
    midioutputState Status() const { return FState; }

    void SetDeviceID(int id) override;
    void SetProductName(const QString& name) override;
    bool Open() override;
    bool Close() override;
    bool is_opened() const override { return Status() == mosOpen; }
    bool is_closed() const override { return Status() == mosClosed; }

    // Throws unless open; whether the event carries sysex decides between PutLong and PutShort.
    virtual void PutMidiEvent(const TMIDI_Event& event);
    virtual void PutShort(std::uint8_t MidiMessage, std::uint8_t Data1, std::uint8_t Data2);
    // Copies data into a buffer of its own, so the caller's memory is not kept.
    virtual void PutLong(const void* data, std::uint32_t length);
    void SetVolume(std::uint16_t Left, std::uint16_t Right);

    void WindowMessage(unsigned message, std::uintptr_t param) override;

    // Long messages sent and not yet reported done.
    int PendingLongMessages() const { return static_cast<int>(pending_.size()); }

private:
    // Stores the code in FError, then throws; never returns.
    [[noreturn]] void fail(MidiResult code);
    // The first id from the mapper on whose capabilities match; -2 when none.
    int find_id(const std::function<bool(const MidiPortCaps&)>& match);
    // Keyed by the buffer address the done notice carries; each value owns that buffer's memory.
    std::map<MidiLongBuffer*, std::unique_ptr<TMyMidiHdr>> pending_;
};

} // namespace pulvex
