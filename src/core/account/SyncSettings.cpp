/*
 * Reads and writes the sync settings held in the AccountFile's values. Each getter supplies a
 * default or repairs a bad stored value. Each setter normalizes its input, writes its one field,
 * saves under that field's key and emits settingsChanged. Changes the file reports from elsewhere
 * are forwarded as the same signal.
 */
#include "account/SyncSettings.h"

#include "account/AccountFile.h"

#include <algorithm>
#include <cmath>

SyncSettings::SyncSettings(AccountFile& file, QObject* parent) : QObject(parent), m_file(file) {
    connect(&m_file, &AccountFile::settingsChangedElsewhere, this, &SyncSettings::settingsChanged);
}

void SyncSettings::saved(const QString& fileKey) {
    // Passes save only the one key that changed.
    m_file.save({fileKey});
    Q_EMIT settingsChanged();
}

QString SyncSettings::getTargetFolder() const {
    const QString folder = m_file.values().targetFolder.value_or(QString()).trimmed();
    // A missing, empty or whitespace-only folder falls back to "DJI_Media".
    return folder.isEmpty() ? QStringLiteral("DJI_Media") : folder;
}

void SyncSettings::setTargetFolder(const QString& text) {
    m_file.values().targetFolder = text.trimmed();
    saved(QStringLiteral("targetFolder"));
}

bool SyncSettings::getCreateDateSubfolder() const {
    return m_file.values().createDateSubfolder.value_or(true);
}

void SyncSettings::setCreateDateSubfolder(bool flag) {
    m_file.values().createDateSubfolder = flag;
    saved(QStringLiteral("createDateSubfolder"));
}

qint64 SyncSettings::getMinVideoSizeMB() const {
    return m_file.values().minVideoSizeMB.value_or(10);
}

void SyncSettings::setMinVideoSizeMB(qint64 megabytes) {
    // Kept between 1 and one below AuthConfig::maxMinVideoSizeMB; 0 or a negative value is stored
    // as 1.
    m_file.values().minVideoSizeMB = std::clamp<qint64>(megabytes, 1, AuthConfig::maxMinVideoSizeMB - 1);
    saved(QStringLiteral("minVideoSizeMB"));
}

double SyncSettings::getUploadSpeedLimitMBps() const {
    const double limit = m_file.values().uploadSpeedLimitMBps.value_or(0);
    // A value edited by hand beyond the range means no limit rather than a stalled upload; a positive one below it
    // still limits.
    if (!std::isfinite(limit) || limit <= 0 || limit > maxUploadSpeedLimitMBps)
        return 0;
    // For example, a stored 0.001 reads as 0.01, while 20000 reads as 0, meaning no limit.
    return std::max(limit, minUploadSpeedLimitMBps);
}

void SyncSettings::setUploadSpeedLimitMBps(double megabytesPerSecond) {
    // NaN and infinities become 0, meaning unlimited; 0.001 is stored as 0.01 and 20000 as 10000.
    double limit =
        std::isfinite(megabytesPerSecond) ? std::clamp(megabytesPerSecond, 0.0, maxUploadSpeedLimitMBps) : 0.0;
    if (limit > 0)
        limit = std::max(limit, minUploadSpeedLimitMBps);
    m_file.values().uploadSpeedLimitMBps = limit;
    saved(QStringLiteral("uploadSpeedLimitMBps"));
}

double SyncSettings::getOutageWaitMinutes() const {
    const double minutes = m_file.values().outageWaitMinutes.value_or(defaultOutageWaitMinutes);
    // A stored value that is not finite or lies outside 0 to 1440 reads as the 30-minute default;
    // it is not clamped.
    return std::isfinite(minutes) && minutes >= 0 && minutes <= maxOutageWaitMinutes ? minutes
                                                                                     : defaultOutageWaitMinutes;
}

void SyncSettings::setOutageWaitMinutes(double minutes) {
    m_file.values().outageWaitMinutes =
        std::isfinite(minutes) ? std::clamp(minutes, 0.0, maxOutageWaitMinutes) : defaultOutageWaitMinutes;
    saved(QStringLiteral("outageWaitMinutes"));
}
