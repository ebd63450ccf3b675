#pragma once

#include "media/ConnectedDevice.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

class VolumeSource;

// Finds the mounted volumes that hold DJI media, keeps them in an ordered list and names one the active device.
// Follows mounts and unmounts by itself; everything runs on the thread that owns it (the main thread).
class DeviceDetector : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<ConnectedDevice> connectedDevices READ connectedDevices NOTIFY connectedDevicesChanged)
    // A ConnectedDevice, or an invalid variant when there is none.
    Q_PROPERTY(QVariant activeDevice READ activeDeviceValue NOTIFY activeDeviceChanged)

public:
    // Watches the platform's volumes.
    explicit DeviceDetector(QObject* parent = nullptr);
    // Watches the given source (tests hand in their own).
    explicit DeviceDetector(std::unique_ptr<VolumeSource> source, QObject* parent = nullptr);
    ~DeviceDetector() override;

    QList<ConnectedDevice> connectedDevices() const { return m_connectedDevices; }
    std::optional<ConnectedDevice> activeDevice() const { return m_activeDevice; }
    QVariant activeDeviceValue() const;

    // Rebuilds the list from every mounted volume; the first device becomes active.
    Q_INVOKABLE void scanExistingVolumes();
    // Makes the device active when a device with its mount path is listed.
    void selectDevice(const ConnectedDevice& device);

    // The classification and ordering rules, public so that they can be checked on plain folders.
    static std::optional<ConnectedDevice> inspectVolume(const QUrl& mountURL);
    static DJIDeviceType classifyDeviceType(const QString& volumeName, const QUrl& dcimURL);
    static bool volumeContainsMedia(const QUrl& dcimURL);
    // Stable: devices with media first, then volume names in descending order.
    static void sortDevices(QList<ConnectedDevice>& devices);

Q_SIGNALS:
    void connectedDevicesChanged();
    void activeDeviceChanged();

private:
    void startObserving();
    void handleVolumeMounted(const QUrl& url);
    void handleVolumeUnmounted(const QUrl& url);
    void setConnectedDevices(QList<ConnectedDevice> devices);
    void setActiveDevice(std::optional<ConnectedDevice> device);

    std::unique_ptr<VolumeSource> m_source;
    QList<ConnectedDevice> m_connectedDevices;
    std::optional<ConnectedDevice> m_activeDevice;
    QMetaObject::Connection m_mountObserver;
    QMetaObject::Connection m_unmountObserver;
};
