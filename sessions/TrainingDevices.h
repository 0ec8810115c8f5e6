#pragma once
#include "sessions/TrainingPorts.h"

namespace pulvex {

// The program's device objects for the session windows.
TTrainingDeviceAccess DefaultTrainingDeviceAccess();

} // namespace pulvex
