#pragma once
// The bridge list of the simulated acquisition device: its bridges, their serial numbers
// and the faults of listing and opening.

#include "platform/d2xx/BridgeBackend.h"
#include "platform/d2xx/SimulatorConfig.h"

namespace d2xx {

std::shared_ptr<TBridgeBackend> MakeSimulatorBackend(const TSimulatorConfig& config);

} // namespace d2xx
