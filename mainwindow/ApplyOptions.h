#pragma once
// The options file's values handed to the program-wide globals of the device and
// analysis layers; the main window is the only caller, so this sits above them.
#include "shell/options/Options.h"

namespace pulvex {
// Hands the values to the program-wide globals; the only writer of them.
void ApplyOptions(const TOptions& options);
// The menu's device-emulation switch.
void SetEmulationDevice(bool on);

} // namespace pulvex
