#include "sessions/TrainingDevices.h"

#include "acquisition/devices/DeviceFactory.h"

namespace pulvex {

TTrainingDeviceAccess DefaultTrainingDeviceAccess()
{
    TTrainingDeviceAccess access;
    access.Create = [](TDeviceKind kind) { return CreateDevice(kind); };
    access.SetupECG = [](TDeviceBase& device, bool manual, float thresh, float skip) {
        SetupECGDevice(device, manual, thresh, skip);
    };
    access.SetECGInvert = [](TDeviceBase& device, bool invert) { SetDeviceECGInvert(device, invert); };
    return access;
}

} // namespace pulvex
