#pragma once
// The device object a session window reads, chosen by DeviceKind.
#include "acquisition/devices/DeviceBase.h"

#include <functional>
#include <memory>

namespace pulvex {

// dtPPG: a TDevice_PPG; otherwise a TDevice (at the rate IsECGDeviceL selects).
std::unique_ptr<TDeviceBase> CreateDevice();

// Replaces what CreateDevice makes (tests of the session windows); empty restores the rule.
using TDeviceFactory = std::function<std::unique_ptr<TDeviceBase>()>;
void SetDeviceFactory(TDeviceFactory factory);

} // namespace pulvex
