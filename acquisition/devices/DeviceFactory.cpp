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

std::unique_ptr<TDeviceBase> CreateDevice()
{
    if (const TDeviceFactory& f = Factory())
        return f();
    if (DeviceKind == dtPPG)
        return std::make_unique<TDevice_PPG>();
    return std::make_unique<TDevice>();
}

void SetDeviceFactory(TDeviceFactory factory)
{
    Factory() = std::move(factory);
}

} // namespace pulvex
