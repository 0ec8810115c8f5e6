#include "acquisition/devices/DevicePPG.h"

#include "acquisition/devices/DeviceFilters.h"
#include "acquisition/devices/EmuFile.h"
#include "acquisition/devices/EmulationValues.h"

namespace pulvex {

namespace {
constexpr int PPGFrequency = 1000;
constexpr std::uint32_t PPGChannelMask = 3;
constexpr float MaxPulseInterval = 2.0f; // s
} // namespace

TDevice_PPG::TDevice_PPG() : PF(float(PPGFrequency))
{
    DeviceDLLName = QString::fromLatin1(PPGDeviceDLLName);
    DeviceFrequency = PPGFrequency;
    SetupDeviceFilters(F1, F2, F3, F4, float(PPGFrequency));
    IsDLLLoaded = LoadDeviceDLL(false);
}

TDevice_PPG::~TDevice_PPG()
{
    Close();
}

bool TDevice_PPG::Open()
{
    if (!IsDLLLoaded)
        return false;
    Close();
    Reset();
    if (IsEmulationDevice) {
        StartEmulationReplay();
        DeviceHandle = 1;
        FReplaying = true;
        return true;
    }
    if (!OpenDriverDevice(PPGChannelMask))
        return false;
    if (IsDeviceWriteEmuData)
        OpenEmuFile(false);
    return true;
}

bool TDevice_PPG::Close()
{
    CloseDriverDevice();
    // This device writes nothing to "device.emu", but a recording created it.
    CloseEmuFile();
    CloseEmulationWrite();
    if (FReplaying)
        StopEmulationReplay();
    FReplaying = false;
    return true;
}

bool TDevice_PPG::Read(float& Time, float& ECGValue, float& PulseValue, float& PulseTime,
                       float& PulseECGValue)
{
    float sample;
    if (FReplaying) {
        if (!NextEmulationReplayValue(PPGFrequency, sample))
            return false;
    } else {
        const TDataFrame* frame = ReadDriverFrame();
        if (!frame)
            return false;
        sample = frame->Values[1];
        if (IsDeviceWriteEmuData)
            WriteEmulationValue(sample);
    }

    Time = float(double(GlobalCounter) / PPGFrequency);
    ++GlobalCounter;

    ECGValue = IsECGInvert ? -sample : sample;
    if (IsFiltered)
        ECGValue = float(F4.Filter(F1.Filter(F3.Filter(ECGValue))));

    PulseValue = -1;
    if (PF.Put(ECGValue, float(double(Time) * 1000))) {
        const TPPGFiderData& pulse = PF.FoundPulse();
        PulseTime = float(pulse.T * 0.001);
        if (PrevPulseWaveTime != -1 && PulseTime - PrevPulseWaveTime < MaxPulseInterval) {
            PulseECGValue = pulse.V;
            PulseValue = PulseTime - PrevPulseWaveTime;
        }
        // A pulse after a long gap is not reported but is the next one's reference.
        PrevPulseWaveTime = PulseTime;
    }
    return true;
}

void TDevice_PPG::Reset()
{
    PrevPulseWaveTime = -1;
    F1.Reset();
    F2.Reset();
    F3.Reset();
    F4.Reset();
    PF.Reset();
    GlobalCounter = 0;
}

} // namespace pulvex
