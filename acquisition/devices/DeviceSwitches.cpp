#include "acquisition/devices/DeviceBase.h"

namespace pulvex {

TDeviceKind DeviceKind = dtECG;
bool IsECGDeviceL = true;
bool IsEmulationDevice = false;
bool IsDeviceWriteEmuData = false;
int DeviceFrequency = 1024;
QString DeviceDLLName = QString::fromLatin1(ECGDeviceDLLName);

} // namespace pulvex
