#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The platform's list of mounted volumes and its mount / unmount events, one event per mount point.
class VolumeSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~VolumeSource() override = default;

    // Mount points of the mounted, non-hidden removable-media volumes in the platform's order;
    // none when the platform cannot tell.
    virtual std::optional<QStringList> mountedVolumes() const = 0;

Q_SIGNALS:
    void volumeMounted(const QString& mountPath);
    void volumeUnmounted(const QString& mountPath);
};

// The platform's source. TIDEMARK_VOLUME_ROOTS (colon-separated folders), read here once, replaces the
// removable-media locations with the mount points directly inside the named folders.
std::unique_ptr<VolumeSource> createVolumeSource();
