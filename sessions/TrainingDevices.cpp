#include "sessions/TrainingDevices.h"

namespace pulvex {

TTrainingDeviceAccess DefaultTrainingDeviceAccess()
{
    // No device objects in this build yet: the window warns that the device did not open.
    return {};
}

} // namespace pulvex
