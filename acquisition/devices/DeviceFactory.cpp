#include "acquisition/devices/DeviceFactory.h"

#include "acquisition/devices/Device.h"
#include "acquisition/devices/DevicePPG.h"

namespace pulvex {

namespace {
TDeviceFactory& Factory()
{
    static TDeviceFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<TDeviceBase> CreateDevice(TDeviceKind kind)
{
    if (const TDeviceFactory& f = Factory())
        return f();
    if (kind == dtPPG)
        return std::make_unique<TDevice_PPG>();
    return std::make_unique<TDevice>();
}

std::unique_ptr<TDeviceBase> CreateDevice()
{
    return CreateDevice(DeviceKind);
}

void SetupECGDevice(TDeviceBase& device, bool Manual, float Thresh, float Skip)
{
    if (auto* ecg = dynamic_cast<TDevice*>(&device))
        ecg->SetupECG(Manual, Thresh, Skip);
}

void SetDeviceECGInvert(TDeviceBase& device, bool invert)
{
    if (auto* ecg = dynamic_cast<TDevice*>(&device))
        ecg->IsECGInvert = invert;
    else if (auto* ppg = dynamic_cast<TDevice_PPG*>(&device))
        ppg->IsECGInvert = invert;
}

void SetDeviceFactory(TDeviceFactory factory)
{
    Factory() = std::move(factory);
}

} // namespace pulvex
