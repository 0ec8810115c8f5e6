#include "sessions/monitor/DeviceDetection.h"

#include "sessions/monitor/OptionsRewrite.h"

#include <QDebug>
#include <QFileInfo>

namespace pulvex {

int DetectionStartIndex(TDeviceKind kind, bool ecgDeviceL)
{
    if (kind == dtPPG)
        return 2;
    if (kind == dtECG && ecgDeviceL)
        return 1;
    return 0;
}

void SelectDetectionKind(int i)
{
    const TDetectionKind& k = DetectionKinds[i];
    DeviceKind = k.Kind;
    if (k.SetsECGDeviceL)
        IsECGDeviceL = k.ECGDeviceL;
}

std::unique_ptr<TDeviceBase> DetectDevice(const TDeviceCreate& create,
                                          const QString& optionsFileName)
{
    const int i0 = DetectionStartIndex(DeviceKind, IsECGDeviceL);
    std::unique_ptr<TDeviceBase> device;
    int i = i0;
    do {
        SelectDetectionKind(i);
        // The driver of the kind before is unloaded before the next one is loaded.
        device.reset();
        if (create)
            device = create(DetectionKinds[i].Kind);
        if (device && device->Open()) {
            // Without an options file the kind holds for this run only.
            if (i != i0 && QFileInfo(optionsFileName).isFile() &&
                !SetOptionsFileValue(optionsFileName, QStringLiteral("DeviceType"),
                                     QString::fromLatin1(DetectionKinds[i].Code)))
                // The kind still holds for this run; the next start detects it again.
                qWarning("The device type could not be written to %s", qPrintable(optionsFileName));
            return device;
        }
        i = (i + 1) % DetectionKindCount;
    } while (i != i0);
    device.reset();
    return nullptr;
}

} // namespace pulvex
