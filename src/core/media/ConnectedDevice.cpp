/*
 * Builds a device record from a mount path and derives a readable label for it from the volume
 * name and the device kind.
 */
#include "media/ConnectedDevice.h"

#include <QCoreApplication>

#include <QFileInfo>

ConnectedDevice ConnectedDevice::fromMountPath(const QString& mountPath, DJIDeviceType deviceType) {
    ConnectedDevice device;
    // QFileInfo gives the last path component, so "/Volumes/CARD" names the volume "CARD".
    device.volumeName = QFileInfo(mountPath).fileName();
    device.deviceType = deviceType;
    device.volumeURL = QUrl::fromLocalFile(mountPath);
    // The DCIM location is the mount path plus "/DCIM", for example "/Volumes/CARD/DCIM".
    device.dcimURL = QUrl::fromLocalFile(mountPath + QStringLiteral("/DCIM"));
    return device;
}

QString ConnectedDevice::displayName() const {
    const QString upper = volumeName.toUpper();
    const QString kind = displayText(deviceType);
    // Names are matched case-insensitively through toUpper, and card markers are tested first, so
    // a volume named "SD_360" is labelled a memory card.
    if (upper.contains(QLatin1String("SD")) || upper.contains(QLatin1String("CARD")))
        return QCoreApplication::translate("ConnectedDevice", "%1 (memory card)").arg(kind);
    if (upper.contains(QLatin1String("OSMO")) || upper.contains(QLatin1String("360")))
        return QCoreApplication::translate("ConnectedDevice", "%1 (internal storage)").arg(kind);
    return kind + QStringLiteral(" (") + volumeName + QStringLiteral(")");
}
