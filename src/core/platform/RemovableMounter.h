#pragma once

#include "platform/VolumeEjector.h"

#include <QCoro/QCoroTask>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QSet>

// For a station without a desktop automounter: asks UDisks2 to mount each removable file system that is attached
// and not mounted (now and whenever one is added), keeps those holding a DCIM folder mounted and unmounts the others
// again. Each file system is tried once while it stays attached, so one unmounted after its run stays so.
class RemovableMounter : public QObject {
    Q_OBJECT

public:
    explicit RemovableMounter(QObject* parent = nullptr);

    // False when UDisks2 is not on the system bus.
    QCoro::Task<bool> start();
    bool mountedHere(const QString& mountPoint) const { return m_mounted.contains(mountPoint); }
    // Unmounts a file system this mounted; after an eject, forget() is enough.
    QCoro::Task<VolumeEjector::Result> unmount(QString mountPoint);
    void forget(const QString& mountPoint) { m_mounted.remove(mountPoint); }

Q_SIGNALS:
    void mounted(const QString& mountPoint, const QString& device);
    // Mounted, found without DCIM, unmounted again.
    void ignored(const QString& device);
    void failed(const QString& device, const QString& message);

private Q_SLOTS:
    void objectsChanged(const QDBusMessage& message);

private:
    QCoro::Task<> mountAttached();

    QSet<QString> m_tried;             // block objects
    QHash<QString, QString> m_mounted; // mount point -> block object
    bool m_scanning = false;
    bool m_scanAgain = false;
};
