#pragma once

#include "media/DJIDeviceType.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

// One detected DJI volume. Two devices denote the same volume when their volumeURL paths are equal.
struct ConnectedDevice {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString volumeName MEMBER volumeName)
    Q_PROPERTY(QString deviceTypeText READ deviceTypeText)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QUrl volumeURL MEMBER volumeURL)
    Q_PROPERTY(QUrl dcimURL MEMBER dcimURL)

public:
    QString volumeName; // last path component of the mount point
    DJIDeviceType deviceType = DJIDeviceType::genericDJI;
    QUrl volumeURL; // the mount point
    QUrl dcimURL;   // volumeURL + "DCIM"

    // Builds the record for a mount point; dcimURL is derived from it.
    static ConnectedDevice fromMountPath(const QString& mountPath, DJIDeviceType deviceType);

    // The mount point's path: the device's identity in lists.
    QString id() const { return volumeURL.toLocalFile(); }
    QString dcimPath() const { return dcimURL.toLocalFile(); }
    QString deviceTypeText() const { return rawValue(deviceType); }
    QString displayName() const;

    friend bool operator==(const ConnectedDevice&, const ConnectedDevice&) = default;
};

Q_DECLARE_METATYPE(ConnectedDevice)
