#pragma once
// The device objects every session window reads: one sample per Read call.
#include "acquisition/devices/DeviceFrame.h"

#include <QString>

#include <cstdint>

namespace pulvex {

enum TDeviceKind : uint8_t { dtECG = 0, dtPPG = 1, dtMini = 2 };

// Program-wide device switches.
extern TDeviceKind DeviceKind;
extern bool IsECGDeviceL;
extern bool IsEmulationDevice;
extern bool IsDeviceWriteEmuData;
extern int DeviceFrequency;
// Driver file in the program folder for the next LoadDeviceDLL; every constructor sets it.
extern QString DeviceDLLName;

// Driver files in the program folder.
inline constexpr const char* PPGDeviceDLLName = "qorvel_v3.so";
inline constexpr const char* ECGDeviceDLLName = "qorvel_v2.so"; // 512 Hz
inline constexpr const char* ECGDeviceLDLLName = "daskel.so";   // 1024 Hz
inline constexpr const char* MiniDeviceDLLName = "tressly.so";

// A driver's device handle is pointer-sized; all bits set means no device.
using TDeviceHandle = std::uintptr_t;
inline constexpr TDeviceHandle NoDeviceHandle = ~TDeviceHandle(0);

// The driver exports (DeviceFrame.h) use the C calling convention; Boolean results are the
// low byte of 32 bits, and Open's handle is pointer-sized, null when it fails.

// Why the last driver asked to open its device could not, as its log tells
// (the driver's exports give no reason). Unknown when it said nothing we know,
// or when it opened one.
enum class TDeviceOpenFailure { Unknown, NoDevice, NoAccess };
TDeviceOpenFailure LastDeviceOpenFailure();

class TDeviceBase {
public:
    TDeviceBase() = default;
    TDeviceBase(const TDeviceBase&) = delete;
    TDeviceBase& operator=(const TDeviceBase&) = delete;
    // Unloads the driver; each device class closes itself first.
    virtual ~TDeviceBase();

    // True when the device runs (or the replay has started).
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    // False: no new sample now. True: Time (s since Open) and the filtered ECGValue;
    // PulseValue is the interval in seconds when this sample completed a beat, else -1,
    // and only then are PulseTime (s) and PulseECGValue written.
    virtual bool Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
                      float& PulseECGValue) = 0;
    virtual void Reset() = 0;

    // Loads AppDir + DeviceDLLName and binds its five exports. A missing or unloadable file
    // fails silently; a missing export shows one error box. IsEmulate is not used.
    bool LoadDeviceDLL(bool IsEmulate);
    void UnloadDeviceDLL();
    // False, after an error box with the loader's text, when the module lacks the export.
    static bool BindDLLProc(void* Module, void*& Entry, const char* Name);

    bool IsDLLLoaded = false;
    TDeviceHandle DeviceHandle = NoDeviceHandle;
    void* DLLHandle = nullptr;
    TDLLOpen _Open = nullptr;
    TDLLClose _Close = nullptr;
    TDLLStart _Start = nullptr;
    TDLLStop _Stop = nullptr;
    TDLLRead _Read = nullptr;

protected:
    // Opens the driver's device and starts the channels of Mask. On failure nothing is left
    // open and DeviceHandle is all ones.
    bool OpenDriverDevice(std::uint32_t Mask);
    // Stops and closes the driver's device if one is open.
    void CloseDriverDevice();
    // The driver's next frame, or null; valid until the next call.
    const TDataFrame* ReadDriverFrame();
    bool IsDriverDeviceOpen() const { return FDriverOpen; }

private:
    bool FDriverOpen = false; // DeviceHandle came from the driver (not a replay's stand-in)
};

} // namespace pulvex
