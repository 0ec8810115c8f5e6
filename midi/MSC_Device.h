#pragma once
// The MIDI devices' common base, their errors, and what the port layer's
// callback shares with them.
#include "midi/MSC_Circular_Buffer.h"
#include "midi/MSC_Component.h"
#include "midi/MSC_Definitions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace pulvex {

enum MidiInputState { misOpen, misClosed, misCreating, misDestroying };
enum midioutputState { mosOpen, mosClosed };
enum OutPortTech { opt_None, opt_MidiPort, opt_Synth, opt_SQSynth, opt_FMSynth, opt_Mapper };

class EMSC_Device_Error : public EMSC_Error {
public:
    using EMSC_Error::EMSC_Error;
};
class EMSC_Device_In_Error : public EMSC_Device_Error {
public:
    using EMSC_Device_Error::EMSC_Device_Error;
};
class EMSC_Device_Out_Error : public EMSC_Device_Error {
public:
    using EMSC_Device_Error::EMSC_Device_Error;
};

// What the callback posts to a device's window.
enum : unsigned { WM_MIDI_INPUT_DATA = 0x3C3, WM_MIDI_OVERFLOW = 0x400, WM_MIDI_OUTPUT_DONE = 0x3C9 };

// A device's utility window: a number the callback thread may post to. The
// message is a queued call on the application's thread that looks the number
// up there, so a message to a device that is gone is dropped.
using TWindowHandle = std::uint64_t;

class TMIDI_Device;
TWindowHandle AllocateUtilityWindow(TMIDI_Device* device);
void DeallocateUtilityWindow(TWindowHandle window);
void PostUtilityMessage(TWindowHandle window, unsigned message, std::uintptr_t param);
// The same queue for any call from another thread (the player's timer); made
// ready on the application's thread before that thread may post.
void EnsureApplicationPosting();
void PostToApplication(std::function<void()> call);

// The callback's instance data.
struct TMidiCtlInfo {
    TCircularBuffer* PBuffer = nullptr;
    TWindowHandle hWindow = 0;
    std::atomic<bool> SysexOnly{false};
};

// The port layer's reason for `code`, in the interface's language.
QString MidiPortErrorText(MidiResult code, const std::string& def);

void midi_callback(MidiHandle handle, MidiNotice notice, void* instance, std::uintptr_t param1, std::uintptr_t param2);

class TMIDI_Device : public TMSC_Component {
    Q_OBJECT
public:
    explicit TMIDI_Device(TMSC_Component* AOwner = nullptr);
    ~TMIDI_Device() override;

    TWindowHandle Handle = 0;
    std::uint16_t FError = 0;
    std::int32_t FDeviceID = 0;
    std::int32_t FNumdevs = 0;
    std::uint32_t FDriverVersion = 0;
    QString FProductName;
    std::uint16_t FMID = 0, FPID = 0;

    int NumDevs() const { return FNumdevs; }
    int DeviceID() const { return FDeviceID; }
    virtual void SetDeviceID(int id) = 0;
    QString ProductName() const { return FProductName; }
    virtual void SetProductName(const QString& name) = 0;
    std::uint16_t Error() const { return FError; }
    std::uint32_t DriverVersion() const { return FDriverVersion; }
    std::uint16_t MID() const { return FMID; }
    std::uint16_t PID() const { return FPID; }

    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool is_opened() const = 0;
    virtual bool is_closed() const = 0;

    // The utility window's procedure.
    virtual void WindowMessage(unsigned message, std::uintptr_t param) = 0;
};

} // namespace pulvex
