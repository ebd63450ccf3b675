/*
 * Drives UDisks2 over the system bus to mount removable file systems that nothing has mounted.
 * start checks the bus with one managed-objects call, subscribes to objects being added or removed
 * and runs a first scan; each later change runs mountAttached again. A scan asks UDisks2 to mount
 * each new unmounted removable file system, keeps it when a DCIM folder is there and unmounts it
 * otherwise. m_tried stops a block object from being tried twice while it stays attached.
 * m_mounted maps the mount points made here to their block objects for unmount.
 */
#include "platform/RemovableMounter.h"

#include "platform/UDisks2_linux.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QPointer>

using namespace UDisks2;

RemovableMounter::RemovableMounter(QObject* parent) : QObject(parent) {}

QCoro::Task<bool> RemovableMounter::start() {
    // After each await, the QPointer tells whether this object was destroyed meanwhile; members
    // are not touched then.
    QPointer<RemovableMounter> self(this);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !VolumeEjector::isAvailable())
        co_return false;
    const QDBusMessage reply = co_await bus.asyncCall(managedObjectsCall());
    if (!self || reply.type() != QDBusMessage::ReplyMessage)
        co_return false;
    for (const QString& signal : {QStringLiteral("InterfacesAdded"), QStringLiteral("InterfacesRemoved")})
        bus.connect(service, rootPath, objectManagerInterface, signal, this, SLOT(objectsChanged(QDBusMessage)));
    // The scan is started without being awaited and goes on as bus replies arrive.
    mountAttached();
    co_return true;
}

void RemovableMounter::objectsChanged(const QDBusMessage& message) {
    // A block object that went away may come back as a new card: it is tried again then.
    if (message.member() == QLatin1String("InterfacesRemoved"))
        m_tried.remove(message.arguments().value(0).value<QDBusObjectPath>().path());
    mountAttached();
}

QCoro::Task<> RemovableMounter::mountAttached() {
    // A call that arrives mid-scan only sets m_scanAgain. So one scan runs at a time, and it
    // repeats with a fresh object list to catch changes made while it waited.
    if (m_scanning) {
        m_scanAgain = true;
        co_return;
    }
    QPointer<RemovableMounter> self(this);
    m_scanning = true;
    QDBusConnection bus = QDBusConnection::systemBus();
    do {
        m_scanAgain = false;
        const QDBusMessage reply = co_await bus.asyncCall(managedObjectsCall());
        if (!self)
            co_return;
        // A failed listing ends the scan, and m_scanning is still reset below.
        if (reply.type() != QDBusMessage::ReplyMessage)
            break;
        const Objects objects = managedObjects(reply);
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            const QString block = it.key();
            if (m_tried.contains(block) || !it->contains(filesystemInterface))
                continue;
            const QVariantMap blockProperties = it->value(blockInterface);
            // The drive is looked up among the same objects by the block's Drive path. Without one
            // the map is empty, both flags read false and the block is skipped.
            const QVariantMap drive =
                objects.value(blockProperties.value(QStringLiteral("Drive")).value<QDBusObjectPath>().path())
                    .value(driveInterface);
            const bool removable = drive.value(QStringLiteral("Removable")).toBool() ||
                                   drive.value(QStringLiteral("MediaRemovable")).toBool();
            // Blocks with HintIgnore and file systems mounted somewhere already are not added to
            // m_tried, so a later scan looks at them again.
            if (!removable || blockProperties.value(QStringLiteral("HintIgnore")).toBool() ||
                !mountPoints(it->value(filesystemInterface).value(QStringLiteral("MountPoints"))).isEmpty())
                continue;
            // The block is marked as tried before the mount call, so a failed mount or an unmount
            // for lack of DCIM is not retried while it stays attached.
            m_tried.insert(block);
            // The device name is the last path component of the block object, e.g. "sdb1".
            const QString device = block.section(QLatin1Char('/'), -1);
            const QDBusMessage mountReply =
                co_await bus.asyncCall(callWithoutOptions(block, filesystemInterface, QStringLiteral("Mount")));
            if (!self)
                co_return;
            if (mountReply.type() != QDBusMessage::ReplyMessage) {
                Q_EMIT failed(device, mountReply.errorMessage());
                continue;
            }
            const QString mountPoint = mountReply.arguments().value(0).toString();
            if (!QFileInfo(mountPoint + QStringLiteral("/DCIM")).isDir()) {
                // The unmount's outcome is not checked; ignored is emitted either way.
                co_await bus.asyncCall(callWithoutOptions(block, filesystemInterface, QStringLiteral("Unmount")));
                if (!self)
                    co_return;
                Q_EMIT ignored(device);
                continue;
            }
            m_mounted.insert(mountPoint, block);
            Q_EMIT mounted(mountPoint, device);
        }
    } while (m_scanAgain);
    m_scanning = false;
}

QCoro::Task<VolumeEjector::Result> RemovableMounter::unmount(QString mountPoint) {
    // take drops the record before the call, so a failed unmount also forgets the mount point. A
    // point not mounted here gives notFound.
    const QString block = m_mounted.take(mountPoint);
    if (block.isEmpty())
        co_return VolumeEjector::Result{VolumeEjector::Failure::notFound, {}};
    const QDBusMessage reply = co_await QDBusConnection::systemBus().asyncCall(
        callWithoutOptions(block, filesystemInterface, QStringLiteral("Unmount")));
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return VolumeEjector::Result{failureOf(reply), reply.errorMessage()};
    co_return VolumeEjector::Result{};
}
