#pragma once
// The device object a session window reads, chosen by DeviceKind.
#include "acquisition/devices/DeviceBase.h"

#include <functional>
#include <memory>

namespace pulvex {

// dtPPG: a TDevice_PPG; otherwise a TDevice (at the rate IsECGDeviceL selects).
std::unique_ptr<TDeviceBase> CreateDevice(TDeviceKind kind);
// For the current DeviceKind.
std::unique_ptr<TDeviceBase> CreateDevice();

// The detector settings of an ECG device (TDevice::SetupECG); other devices ignore them.
void SetupECGDevice(TDeviceBase& device, bool Manual, float Thresh, float Skip);
// IsECGInvert of the ECG or pulse-oximeter device; other devices ignore it.
void SetDeviceECGInvert(TDeviceBase& device, bool invert);

// Replaces what CreateDevice makes, whatever the kind (tests of the session windows); empty
// restores the rule.
using TDeviceFactory = std::function<std::unique_ptr<TDeviceBase>()>;
void SetDeviceFactory(TDeviceFactory factory);

} // namespace pulvex
