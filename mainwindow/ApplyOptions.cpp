/*
 * Copies the loaded options into the device and analysis globals.
 */
#include "mainwindow/ApplyOptions.h"

#include "acquisition/analysis/RROptions.h"
#include "acquisition/devices/DeviceBase.h"
#include "shell/Paths.h"

namespace pulvex {

void ApplyOptions(const TOptions& options)
{
    BeepSoundFile = options.BeepSoundFile;
    OnlineVariant = options.OnlineVariant;
    ExportCheckRR = options.ExportCheckRR;
    RR_Bad_Min = options.RR_Bad_Min;
    RR_Bad_Max = options.RR_Bad_Max;
    // The device kind is ECG or PPG; IsECGDeviceL keeps its earlier value when the option is
    // unset.
    DeviceKind = options.DeviceIsECG ? dtECG : dtPPG;
    if (options.IsECGDeviceL)
        IsECGDeviceL = *options.IsECGDeviceL;
    IsEmulationDevice = options.IsEmulationDevice;
    IsDeviceWriteEmuData = options.IsDeviceWriteEmuData;
    // DefaultMonitoringDuration belongs to the session dialogs; start-up hands it over.
}

void SetEmulationDevice(bool on)
{
    // The next ApplyOptions call overwrites this with the options file's value.
    IsEmulationDevice = on;
}

} // namespace pulvex
