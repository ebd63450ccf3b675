/*
 * Lists the connected devices as "name — id" lines from a detector this object owns. The detector
 * is scanned once at construction, and namesChanged follows its change signal.
 */
#include "ConnectedCards.h"

#include "media/DeviceDetector.h"

ConnectedCards::ConnectedCards(QObject* parent) : QObject(parent), m_detector(new DeviceDetector(this)) {
    connect(m_detector, &DeviceDetector::connectedDevicesChanged, this, &ConnectedCards::namesChanged);
    m_detector->scanExistingVolumes();
}

ConnectedCards::~ConnectedCards() = default;

QStringList ConnectedCards::names() const {
    QStringList result;
    for (const ConnectedDevice& device : m_detector->connectedDevices())
        result << QStringLiteral("%1 — %2").arg(device.displayName(), device.id());
    return result;
}
