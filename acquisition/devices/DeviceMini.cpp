#include "acquisition/devices/DeviceMini.h"

#include "acquisition/devices/EmuFile.h"
#include "acquisition/devices/MiniEmu.h"

#include <cstring>

namespace pulvex {

namespace {
constexpr int MiniFrequency = 500;
constexpr std::uint32_t MiniChannelMask = 1;
} // namespace

TDeviceMini::TDeviceMini()
{
    DeviceDLLName = QString::fromLatin1(MiniDeviceDLLName);
    DeviceFrequency = MiniFrequency;
    IsDLLLoaded = LoadDeviceDLL(false);
}

TDeviceMini::~TDeviceMini()
{
    Close();
}

bool TDeviceMini::Open()
{
    if (!IsDLLLoaded)
        return false;
    Close();
    Reset();
    FIntervalSum = 0;
    if (IsEmulationDevice) {
        LoadMiniEmu();
        FReplaying = true;
        return true;
    }
    if (!OpenDriverDevice(MiniChannelMask))
        return false;
    if (IsDeviceWriteEmuData)
        OpenEmuFile(false);
    return true;
}

bool TDeviceMini::Close()
{
    CloseDriverDevice();
    // Nothing is written to "device.emu" by this device, but a recording opened it.
    CloseEmuFile();
    if (FReplaying)
        FreeMiniEmu();
    FReplaying = false;
    return true;
}

bool TDeviceMini::Read(float&, float&, float&, float&, float&)
{
    return false;
}

bool TDeviceMini::Read(float& PulseValue, float& PulseTime)
{
    std::uint16_t word = 0;
    if (FReplaying) {
        if (!NextMiniEmuReplayWord(word))
            return false;
    } else {
        const TDataFrame* frame = ReadDriverFrame();
        if (!frame)
            return false;
        std::memcpy(&word, frame, sizeof word);
    }
    PulseValue = float(word);
    if (!(PulseValue > 0))
        return false;
    PulseTime = FIntervalSum;
    FIntervalSum += PulseValue;
    return true;
}

void TDeviceMini::Reset()
{
    GlobalCounter = 0;
}

} // namespace pulvex
