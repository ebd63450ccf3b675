#include "media/ConnectedDevice.h"

#include <QFileInfo>

ConnectedDevice ConnectedDevice::fromMountPath(const QString& mountPath, DJIDeviceType deviceType) {
    ConnectedDevice device;
    device.volumeName = QFileInfo(mountPath).fileName();
    device.deviceType = deviceType;
    device.volumeURL = QUrl::fromLocalFile(mountPath);
    device.dcimURL = QUrl::fromLocalFile(mountPath + QStringLiteral("/DCIM"));
    return device;
}

QString ConnectedDevice::displayName() const {
    const QString upper = volumeName.toUpper();
    const QString kind = rawValue(deviceType);
    // The suffixes are fixed texts in both interface languages.
    if (upper.contains(QLatin1String("SD")) || upper.contains(QLatin1String("CARD")))
        return kind + QStringLiteral(" (存储卡)");
    if (upper.contains(QLatin1String("OSMO")) || upper.contains(QLatin1String("360")))
        return kind + QStringLiteral(" (机身存储)");
    return kind + QStringLiteral(" (") + volumeName + QStringLiteral(")");
}
