#pragma once

#include "platform/VolumeSource.h"

// A volume source over plain folders: tests decide which folders count as mounted and announce events.
class FakeVolumeSource : public VolumeSource {
public:
    using VolumeSource::VolumeSource;

    std::optional<QStringList> mountedVolumes() const override {
        return m_unavailable ? std::nullopt : std::optional(m_volumes);
    }

    void setVolumes(const QStringList& volumes) { m_volumes = volumes; }
    // Makes mountedVolumes() answer none, as a platform that cannot list its volumes.
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }

    void mount(const QString& path) {
        m_volumes.append(path);
        Q_EMIT volumeMounted(path);
    }
    void unmount(const QString& path) {
        m_volumes.removeAll(path);
        Q_EMIT volumeUnmounted(path);
    }

private:
    QStringList m_volumes;
    bool m_unavailable = false;
};
