/*
 * Ejects a volume through the disk service. It asks for the whole object tree, finds the block
 * device whose file system is mounted at the given path, unmounts it, and powers its drive off
 * when the drive is removable and can be powered off. Each D-Bus call is awaited without blocking
 * the event loop. An error on the tree request means the service is unreachable; later errors are
 * sorted by failureOf. Availability is asked once and cached, then set to true when the service
 * registers.
 */
#include "platform/VolumeEjector.h"

#include "platform/UDisks2_linux.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QVariantMap>

#include <optional>

namespace VolumeEjector {

namespace {

using namespace UDisks2;
const QString& kService = UDisks2::service;
const QString& kFilesystem = filesystemInterface;
const QString& kBlock = blockInterface;
const QString& kDrive = driveInterface;

QDBusMessage call(const QString& path, const QString& interface, const QString& method) {
    return callWithoutOptions(path, interface, method);
}

} // namespace

QCoro::Task<Result> eject(QString mountPoint) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus nothing can be asked; the bus's last error becomes the detail.
    if (!bus.isConnected())
        co_return Result{Failure::unavailable, bus.lastError().message()};

    const QDBusMessage objectsReply = co_await bus.asyncCall(managedObjectsCall());
    // Any answer other than a reply to the tree request counts as no reachable service.
    if (objectsReply.type() != QDBusMessage::ReplyMessage)
        co_return Result{Failure::unavailable, objectsReply.errorMessage()};
    const Objects objects = managedObjects(objectsReply);

    // The block device whose file system is mounted there (the path as given or as the mount table spells it).
    const QString canonical = QFileInfo(mountPoint).canonicalFilePath();
    // Both spellings are encoded as bytes, since mount points are byte strings: "/media/card/"
    // cleans to "/media/card", and a path through a link resolves to the real folder.
    const QList<QByteArray> wanted{QFile::encodeName(QDir::cleanPath(mountPoint)), QFile::encodeName(canonical)};
    QString block;
    // The search stops at the first object, in path order, with a matching mount point.
    for (auto it = objects.cbegin(); it != objects.cend() && block.isEmpty(); ++it) {
        const auto filesystem = it->constFind(kFilesystem);
        if (filesystem == it->cend())
            continue;
        for (const QByteArray& point : mountPoints(filesystem->value(QStringLiteral("MountPoints")))) {
            // Empty entries are skipped, so an empty canonical path (the path no longer exists)
            // matches nothing.
            if (!point.isEmpty() && wanted.contains(point))
                block = it.key();
        }
    }
    if (block.isEmpty())
        co_return Result{Failure::notFound, {}};

    // A busy device or a refusal stops here, before any power-off, with the service's message as
    // the detail.
    const QDBusMessage unmounted = co_await bus.asyncCall(call(block, kFilesystem, QStringLiteral("Unmount")));
    if (unmounted.type() != QDBusMessage::ReplyMessage)
        co_return Result{failureOf(unmounted), unmounted.errorMessage()};

    // Powered off only when the drive can be taken away; a fixed disk stays on.
    const QString drive =
        objects.value(block).value(kBlock).value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
    // The drive's properties come from the tree fetched before the unmount; they are not asked for
    // again.
    const QVariantMap driveProperties = objects.value(drive).value(kDrive);
    // An empty drive path or "/" means the block has no drive. In that case, or when the drive is
    // fixed or cannot be powered off, the eject succeeds without a power-off.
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

// The first call asks whether the service runs or can be activated; later calls return the cached
// answer.
bool isAvailable() {
    static std::optional<bool> available;
    if (available)
        return *available;
    QDBusConnection bus = QDBusConnection::systemBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) {
        available = false;
        return false;
    }
    available =
        names->isServiceRegistered(kService).value() || names->activatableServiceNames().value().contains(kService);
    // Reached only once, on the first connected call, because later calls return early. The
    // watcher's registration signal turns the cached answer true.
    static QDBusServiceWatcher* watcher = nullptr;
    watcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, [] { available = true; });
    return *available;
}

} // namespace VolumeEjector
