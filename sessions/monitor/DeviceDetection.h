#pragma once
// Which acquisition device is attached: the kinds are tried in turn, starting
// with the configured one, until one opens. The kind that opened becomes the
// program's device kind for the rest of the run and is written back to the
// options file when it is not the configured one.
#include "acquisition/devices/DeviceBase.h"

#include <QString>

#include <functional>
#include <memory>

namespace pulvex {

struct TDetectionKind {
    TDeviceKind Kind;
    bool SetsECGDeviceL; // the pulse oximeter leaves IsECGDeviceL as it is
    bool ECGDeviceL;
    const char* Code; // the option "DeviceType"
};

// The rotation order.
inline constexpr int DetectionKindCount = 3;
inline constexpr TDetectionKind DetectionKinds[DetectionKindCount] = {
    {dtECG, true, false, "ECG_QVL"},
    {dtECG, true, true, "ECG_QVL_L"},
    {dtPPG, false, false, "PPG"},
};

// The index of the configured kind: the pulse oximeter, the ECG device with the
// L driver, else the ECG device with the standard driver.
int DetectionStartIndex(TDeviceKind kind, bool ecgDeviceL);
// Makes kind i the program's device kind (DeviceKind, IsECGDeviceL).
void SelectDetectionKind(int i);

// Makes the device object of the current DeviceKind and IsECGDeviceL.
using TDeviceCreate = std::function<std::unique_ptr<TDeviceBase>(TDeviceKind kind)>;

// The device that opened, or null when no kind did; then the device switches
// stay at the last kind tried. Each failed object is freed before the next is
// made. The options file is rewritten only when the kind that opened differs
// from the configured one, and never created.
std::unique_ptr<TDeviceBase> DetectDevice(const TDeviceCreate& create,
                                          const QString& optionsFileName);

} // namespace pulvex
