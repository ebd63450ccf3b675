#pragma once

#include "platform/VolumeEjector.h"

#include <QByteArrayList>
#include <QDBusMessage>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// What the disk service's object tree says, as the ejector and the mounter read it.
namespace UDisks2 {

inline const QString service = QStringLiteral("org.freedesktop.UDisks2");
inline const QString rootPath = QStringLiteral("/org/freedesktop/UDisks2");
inline const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
inline const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
inline const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
inline const QString objectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QString, Interfaces>;

QDBusMessage managedObjectsCall();
// GetManagedObjects' answer: a{oa{sa{sv}}}.
Objects managedObjects(const QDBusMessage& reply);
// MountPoints (aay), without their terminating NULs.
QByteArrayList mountPoints(const QVariant& value);
// A method of the service that takes only an options map, called with none.
QDBusMessage callWithoutOptions(const QString& path, const QString& interface, const QString& method);

// How an error reply of the service reads for the user.
VolumeEjector::Failure failureOf(const QDBusMessage& reply);

} // namespace UDisks2
