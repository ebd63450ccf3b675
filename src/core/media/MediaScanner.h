#pragma once

#include "media/ScanResult.h"
#include "media/UncoveredFile.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// Walks the DCIM folder of one volume and sorts what it finds into media kinds. Holds no state; several scans may
// run at once.
class MediaScanner {
public:
    static const QSet<QString>& allowedVideoExtensions();
    static const QSet<QString>& allowedRawExtensions();
    static const QSet<QString>& allowedPhotoExtensions();
    static const QSet<QString>& allowedAudioExtensions();
    static const QSet<QString>& allowedSubtitleExtensions();
    static const QSet<QString>& blacklistedExtensions();

    // Runs on the thread pool. Never fails: whatever cannot be read is passed over.
    QCoro::Task<ScanResult> scan(QUrl dcimURL, qint64 minVideoSizeBytes) const;

    // The same walk on the calling thread.
    static ScanResult scanBlocking(const QString& dcimPath, qint64 minVideoSizeBytes);

    // Every file under the DCIM folder that a scan passes over although it holds something, at any depth. On the
    // thread pool; a folder that cannot be read is passed over.
    QCoro::Task<QList<UncoveredFile>> findUncoveredFiles(QUrl dcimURL) const;
    static QList<UncoveredFile> findUncoveredFilesBlocking(const QString& dcimPath);

    // The local capture time written into a DJI file name (DJI_20240115123045_0001_D.MP4), or none.
    static std::optional<QDateTime> parseDateFromFilename(const QString& filename);
};
