/*
 * Keeps the list of mounted volumes that carry a DCIM folder, and the active one among them, and
 * announces changes through connectedDevicesChanged and activeDeviceChanged. The constructor
 * connects the VolumeSource's mount and unmount signals and then scans the volumes already
 * mounted. Each scan or mount event runs inspectVolume, which filters and classifies a volume, and
 * then sortDevices, which puts volumes holding media first. Both setters emit only when the stored
 * value actually changes.
 */
#include "media/DeviceDetector.h"

#include "platform/VolumeSource.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Every entry, hidden ones included, in the order the file system lists them; empty when it cannot be listed.
QStringList listEntries(const QString& path) {
    // Hidden and system entries count, so a DCIM folder holding only hidden files still counts as
    // having media. Unsorted keeps the file system's listing order.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// Names compare by Unicode scalar values after canonical composition, so that a name typed with combining
// accents sorts like its precomposed twin and characters beyond the BMP sort after every BMP character.
QList<uint> scalarKey(const QString& name) {
    // toUcs4 yields code points, and QList<uint> compares them lexicographically, so a name that
    // is a prefix of another sorts before it.
    return name.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

DeviceDetector::DeviceDetector(QObject* parent) : DeviceDetector(createVolumeSource(), parent) {}

// Observing starts before the scan, so a volume mounted meanwhile is queued and applied
// afterwards; handleVolumeMounted then skips it if the scan already listed its path.
DeviceDetector::DeviceDetector(std::unique_ptr<VolumeSource> source, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {
    startObserving();
    scanExistingVolumes();
}

// The connections are removed here, before the m_source member is destroyed.
DeviceDetector::~DeviceDetector() {
    if (m_mountObserver)
        disconnect(m_mountObserver);
    if (m_unmountObserver)
        disconnect(m_unmountObserver);
}

// Returns an invalid QVariant when no device is active.
QVariant DeviceDetector::activeDeviceValue() const {
    return m_activeDevice ? QVariant::fromValue(*m_activeDevice) : QVariant();
}

void DeviceDetector::startObserving() {
    if (!m_source)
        return;
    // Queued: each event is applied later on this thread, one at a time, and never while the source is
    // still working through its own change.
    m_mountObserver = connect(
        m_source.get(), &VolumeSource::volumeMounted, this,
        [this](const QString& path) { handleVolumeMounted(QUrl::fromLocalFile(path)); }, Qt::QueuedConnection);
    m_unmountObserver = connect(
        m_source.get(), &VolumeSource::volumeUnmounted, this,
        [this](const QString& path) { handleVolumeUnmounted(QUrl::fromLocalFile(path)); }, Qt::QueuedConnection);
}

void DeviceDetector::scanExistingVolumes() {
    if (!m_source)
        return;
    const std::optional<QStringList> volumes = m_source->mountedVolumes();
    // Without a volume list, the current devices and selection stay as they are. An empty list
    // instead clears both.
    if (!volumes)
        return;
    QList<ConnectedDevice> devices;
    for (const QString& path : *volumes) {
        if (auto device = inspectVolume(QUrl::fromLocalFile(path)))
            devices.append(*device);
    }
    sortDevices(devices);
    setConnectedDevices(devices);
    // After a scan the first sorted device becomes active, replacing any earlier choice.
    setActiveDevice(devices.isEmpty() ? std::nullopt : std::optional(devices.first()));
}

// The device is matched by mount path only, and the record the caller passed is the one stored as
// active.
void DeviceDetector::selectDevice(const ConnectedDevice& device) {
    const bool listed = std::any_of(m_connectedDevices.cbegin(), m_connectedDevices.cend(),
                                    [&](const ConnectedDevice& d) { return d.id() == device.id(); });
    if (listed)
        setActiveDevice(device);
}

void DeviceDetector::handleVolumeMounted(const QUrl& url) {
    const std::optional<ConnectedDevice> device = inspectVolume(url);
    if (!device)
        return;
    QList<ConnectedDevice> devices = m_connectedDevices;
    const bool listed =
        std::any_of(devices.cbegin(), devices.cend(), [&](const ConnectedDevice& d) { return d.id() == device->id(); });
    // A path that is already listed keeps its old record. The list is still re-sorted, because
    // media presence may have changed.
    if (!listed)
        devices.append(*device);
    sortDevices(devices);
    setConnectedDevices(devices);
    // Every mount makes the first sorted device active, even when another one had been selected.
    setActiveDevice(devices.isEmpty() ? std::nullopt : std::optional(devices.first()));
}

void DeviceDetector::handleVolumeUnmounted(const QUrl& url) {
    const QString path = url.toLocalFile();
    QList<ConnectedDevice> devices = m_connectedDevices;
    // Removal keeps the remaining order, so no re-sort is needed.
    devices.removeIf([&](const ConnectedDevice& d) { return d.id() == path; });
    setConnectedDevices(devices);
    // The selection moves only when the removed volume was the active one.
    if (m_activeDevice && m_activeDevice->id() == path)
        setActiveDevice(devices.isEmpty() ? std::nullopt : std::optional(devices.first()));
}

void DeviceDetector::setConnectedDevices(QList<ConnectedDevice> devices) {
    if (devices == m_connectedDevices)
        return;
    m_connectedDevices = std::move(devices);
    Q_EMIT connectedDevicesChanged();
}

void DeviceDetector::setActiveDevice(std::optional<ConnectedDevice> device) {
    if (device == m_activeDevice)
        return;
    m_activeDevice = std::move(device);
    Q_EMIT activeDeviceChanged();
}

std::optional<ConnectedDevice> DeviceDetector::inspectVolume(const QUrl& mountURL) {
    const QString path = mountURL.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    if (path == QLatin1String("/"))
        return std::nullopt;
    // The system disk of the platform this tool first ran on; never a camera.
    if (name.contains(QLatin1String("Macintosh HD")))
        return std::nullopt;
    ConnectedDevice device = ConnectedDevice::fromMountPath(path, DJIDeviceType::genericDJI);
    // Volumes without a DCIM directory are dropped. The kind starts as generic and is classified
    // only afterwards.
    if (!QFileInfo(device.dcimPath()).isDir())
        return std::nullopt;
    device.deviceType = classifyDeviceType(name, device.dcimURL);
    return device;
}

// Name markers win over folder contents and are tested in this order, so "POCKET4_360" is a
// pocket4. In the folder scan, the first matching entry in listing order decides.
DJIDeviceType DeviceDetector::classifyDeviceType(const QString& volumeName, const QUrl& dcimURL) {
    const QString upper = volumeName.toUpper();
    if (upper.contains(QLatin1String("POCKET4")))
        return DJIDeviceType::pocket4;
    if (upper.contains(QLatin1String("POCKET3")) || upper.contains(QLatin1String("OSMO_POCKET")))
        return DJIDeviceType::pocket3;
    if (upper.contains(QLatin1String("360")) || upper.contains(QLatin1String("PANORAMA")) ||
        upper.contains(QLatin1String("OSMO360")))
        return DJIDeviceType::dji360;

    const QString dcimPath = dcimURL.toLocalFile();
    for (const QString& entry : listEntries(dcimPath)) {
        const QString upperEntry = entry.toUpper();
        if (upperEntry.contains(QLatin1String("PANORAMA")) || upperEntry.contains(QLatin1String("360")) ||
            upperEntry.startsWith(QLatin1String("CAM_")))
            return DJIDeviceType::dji360;
        // A folder whose name contains "100MEDIA" and which holds a file beginning with "DJI_"
        // (case-sensitive) marks a pocket3; otherwise the scan goes on.
        if (upperEntry.contains(QLatin1String("100MEDIA"))) {
            const QStringList names = listEntries(dcimPath + QLatin1Char('/') + entry);
            const bool hasDJIFile = std::any_of(names.cbegin(), names.cend(),
                                                [](const QString& n) { return n.startsWith(QLatin1String("DJI_")); });
            if (hasDJIFile)
                return DJIDeviceType::pocket3;
        }
    }
    return DJIDeviceType::genericDJI;
}

// True when some DCIM entry is a non-empty directory; plain files lying directly in DCIM list as
// empty and do not count.
bool DeviceDetector::volumeContainsMedia(const QUrl& dcimURL) {
    const QString dcimPath = dcimURL.toLocalFile();
    const QStringList entries = listEntries(dcimPath);
    return std::any_of(entries.cbegin(), entries.cend(), [&](const QString& entry) {
        return !listEntries(dcimPath + QLatin1Char('/') + entry).isEmpty();
    });
}

void DeviceDetector::sortDevices(QList<ConnectedDevice>& devices) {
    // Media presence is looked up once per sort; the order is the same as asking at every comparison.
    QList<std::pair<bool, ConnectedDevice>> keyed;
    keyed.reserve(devices.size());
    for (const ConnectedDevice& device : std::as_const(devices))
        keyed.append({volumeContainsMedia(device.dcimURL), device});
    // Volumes with media come first, then names in descending scalar order, so "B" precedes "A".
    // Because the sort is stable, equal names keep their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first;
        return scalarKey(a.second.volumeName) > scalarKey(b.second.volumeName);
    });
    devices.clear();
    for (auto& [hasMedia, device] : keyed)
        devices.append(std::move(device));
}
