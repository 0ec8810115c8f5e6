#include "acquisition/devices/Device.h"

#include "acquisition/devices/DeviceFilters.h"
#include "acquisition/devices/EmuFile.h"

namespace pulvex {

namespace {
constexpr std::uint32_t ECGChannelMask = 1;

int SelectECGDevice()
{
    DeviceDLLName = QString::fromLatin1(IsECGDeviceL ? ECGDeviceLDLLName : ECGDeviceDLLName);
    DeviceFrequency = IsECGDeviceL ? 1024 : 512;
    return DeviceFrequency;
}
} // namespace

TDevice::TDevice()
    : FFrequency(SelectECGDevice()), PFM(float(FFrequency), 0.08f), PF(float(FFrequency))
{
    SetupDeviceFilters(F1, F2, F3, F4, float(FFrequency));
    IsDLLLoaded = LoadDeviceDLL(false);
}

TDevice::~TDevice()
{
    Close();
}

bool TDevice::Open()
{
    if (!IsDLLLoaded)
        return false;
    Close();
    Reset();
    if (IsEmulationDevice) {
        StartEmuReplay();
        FReplaying = true;
        return true;
    }
    if (!OpenDriverDevice(ECGChannelMask))
        return false;
    if (IsDeviceWriteEmuData)
        OpenEmuFile(false);
    return true;
}

bool TDevice::Close()
{
    CloseDriverDevice();
    CloseEmuFile();
    FReplaying = false;
    return true;
}

bool TDevice::Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
                   float& PulseECGValue)
{
    float sample;
    if (FReplaying) {
        if (!NextEmuReplaySample(FFrequency, sample))
            return false;
    } else {
        const TDataFrame* frame = ReadDriverFrame();
        if (!frame) {
            // The tick has taken every frame: its records go to "device.emu" at once.
            if (IsDeviceWriteEmuData)
                FlushEmuFile();
            return false;
        }
        if (IsDeviceWriteEmuData)
            WriteEmuFrame(*frame);
        sample = frame->Values[0];
    }

    // Cycles is not used: frames the driver lost do not show in the time axis.
    Time = float(double(GlobalCounter) / FFrequency);
    ++GlobalCounter;

    ECGValue = IsECGInvert ? -sample : sample;
    if (IsFiltered)
        ECGValue = float(F2.Filter(F1.Filter(F4.Filter(F3.Filter(ECGValue)))));

    const float timeMs = float(double(Time) * 1000);
    const bool autoFound = PF.Put(ECGValue, timeMs, nullptr);
    const bool manualFound = PFM.Put(ECGValue, timeMs);
    PulseValue = -1;
    if (IsManual) {
        if (manualFound) {
            PulseValue = float(PFM.PulseValue * 0.001);
            PulseTime = float(PFM.PulseTime * 0.001);
            PulseECGValue = PFM.ECGValue;
        }
    } else if (autoFound) {
        PulseValue = float(PF.RR_Value * 0.001);
        PulseTime = float(PF.R_Time * 0.001);
        PulseECGValue = PF.R_Value;
    }
    return true;
}

void TDevice::Reset()
{
    F1.Reset();
    F2.Reset();
    F3.Reset();
    F4.Reset();
    PF.Reset();
    PFM.Reset();
    GlobalCounter = 0;
}

void TDevice::SetupECG(bool Manual, float Thresh, float Skip)
{
    IsManual = Manual;
    PFM.ECGThreshold = Thresh;
    PFM.ECGSkipTime = Skip;
}

} // namespace pulvex
