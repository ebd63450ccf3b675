#pragma once

#include "media/ScannedMediaItem.h"

#include <QDateTime>
#include <QString>

namespace SampleFiles {

// Writes `size` bytes of reproducible pseudo-random content (different per seed); returns their MD5 in hex.
QString write(const QString& path, qint64 size, quint32 seed = 1);
QString md5Of(const QString& path);

// A scanned item for a file on disk, with its current size and modification time.
ScannedMediaItem item(const QString& path, const QDateTime& creationDate = QDateTime(QDate(2026, 3, 14), QTime(10, 0)));

} // namespace SampleFiles
