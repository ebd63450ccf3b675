/*
 * Builds the disk service's D-Bus calls and reads its replies. One call fetches the whole object
 * tree, which managedObjects unpacks into path, interface and property maps. mountPoints turns a
 * file system's MountPoints property into plain byte strings, and failureOf sorts an error reply
 * into busy, unavailable or refused.
 */
#include "platform/UDisks2_linux.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

namespace UDisks2 {

QDBusMessage managedObjectsCall() {
    return QDBusMessage::createMethodCall(service, rootPath, objectManagerInterface,
                                          QStringLiteral("GetManagedObjects"));
}

Objects managedObjects(const QDBusMessage& reply) {
    Objects objects;
    // The reply's single argument holds the whole map, streamed entry by entry: each key is an
    // object path, each value that object's interfaces with their properties.
    const QDBusArgument argument = reply.arguments().value(0).value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        argument.beginMapEntry();
        argument >> path >> interfaces;
        argument.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    argument.endMap();
    return objects;
}

QByteArrayList mountPoints(const QVariant& value) {
    QByteArrayList points;
    // The property may arrive already demarshalled as a QByteArrayList, or still as a raw D-Bus
    // array read one byte string at a time; any other type leaves the list empty.
    if (value.metaType() == QMetaType::fromType<QByteArrayList>()) {
        points = value.value<QByteArrayList>();
    } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QByteArray point;
            argument >> point;
            points.append(point);
        }
        argument.endArray();
    }
    for (QByteArray& point : points) {
        // The terminating NUL comes along with each point: "/media/card\0" becomes "/media/card",
        // comparable with an encoded file name.
        while (point.endsWith('\0'))
            point.chop(1);
    }
    return points;
}

QDBusMessage callWithoutOptions(const QString& path, const QString& interface, const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    // The single argument is an empty a{sv} options map.
    message << QVariantMap();
    return message;
}

VolumeEjector::Failure failureOf(const QDBusMessage& reply) {
    using VolumeEjector::Failure;
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy"))
        return Failure::busy;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoServer") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return Failure::unavailable;
    // Every error name not matched above counts as a refusal.
    return Failure::refused;
}

} // namespace UDisks2
