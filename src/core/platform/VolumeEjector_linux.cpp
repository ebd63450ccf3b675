#include "platform/VolumeEjector.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QVariantMap>

namespace VolumeEjector {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

using Interfaces = QMap<QString, QVariantMap>;

// GetManagedObjects' answer: a{oa{sa{sv}}}.
QMap<QString, Interfaces> managedObjects(const QDBusMessage& reply) {
    QMap<QString, Interfaces> objects;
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

// MountPoints (aay): each a path with its terminating NUL.
QList<QByteArray> mountPoints(const QVariant& value) {
    QList<QByteArray> points;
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
        while (point.endsWith('\0'))
            point.chop(1);
    }
    return points;
}

QDBusMessage call(const QString& path, const QString& interface, const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message << QVariantMap();
    return message;
}

Failure failureOf(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy"))
        return Failure::busy;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoServer") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return Failure::unavailable;
    return Failure::refused;
}

} // namespace

QCoro::Task<Result> eject(QString mountPoint) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        co_return Result{Failure::unavailable, bus.lastError().message()};

    QDBusMessage list = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/UDisks2"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    const QDBusMessage objectsReply = co_await bus.asyncCall(list);
    if (objectsReply.type() != QDBusMessage::ReplyMessage)
        co_return Result{Failure::unavailable, objectsReply.errorMessage()};
    const QMap<QString, Interfaces> objects = managedObjects(objectsReply);

    // The block device whose file system is mounted there (the path as given or as the mount table spells it).
    const QString canonical = QFileInfo(mountPoint).canonicalFilePath();
    const QList<QByteArray> wanted{QFile::encodeName(QDir::cleanPath(mountPoint)), QFile::encodeName(canonical)};
    QString block;
    for (auto it = objects.cbegin(); it != objects.cend() && block.isEmpty(); ++it) {
        const auto filesystem = it->constFind(kFilesystem);
        if (filesystem == it->cend())
            continue;
        for (const QByteArray& point : mountPoints(filesystem->value(QStringLiteral("MountPoints")))) {
            if (!point.isEmpty() && wanted.contains(point))
                block = it.key();
        }
    }
    if (block.isEmpty())
        co_return Result{Failure::notFound, {}};

    const QDBusMessage unmounted = co_await bus.asyncCall(call(block, kFilesystem, QStringLiteral("Unmount")));
    if (unmounted.type() != QDBusMessage::ReplyMessage)
        co_return Result{failureOf(unmounted), unmounted.errorMessage()};

    // Powered off only when the drive can be taken away; a fixed disk stays on.
    const QString drive =
        objects.value(block).value(kBlock).value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
    const QVariantMap driveProperties = objects.value(drive).value(kDrive);
    if (drive.isEmpty() || drive == QLatin1String("/") ||
        !driveProperties.value(QStringLiteral("Removable")).toBool() ||
        !driveProperties.value(QStringLiteral("CanPowerOff")).toBool())
        co_return Result{};
    const QDBusMessage poweredOff = co_await bus.asyncCall(call(drive, kDrive, QStringLiteral("PowerOff")));
    // The file system is unmounted already: the card may be pulled even when the power stays on.
    if (poweredOff.type() != QDBusMessage::ReplyMessage)
        co_return Result{Failure::none, poweredOff.errorMessage(), false};
    co_return Result{Failure::none, {}, true};
}

} // namespace VolumeEjector
