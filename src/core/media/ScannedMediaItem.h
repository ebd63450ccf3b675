#pragma once

#include "media/MediaKind.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

// One media file found on a card. Its id, the absolute path, names the item everywhere in the system.
struct ScannedMediaItem {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString filename MEMBER filename)
    Q_PROPERTY(QUrl fileURL MEMBER fileURL)
    Q_PROPERTY(qint64 sizeBytes MEMBER sizeBytes)
    Q_PROPERTY(QDateTime creationDate MEMBER creationDate)
    Q_PROPERTY(QDateTime modificationDate MEMBER modificationDate)
    Q_PROPERTY(QString kindText READ kindText)
    Q_PROPERTY(bool isJunk MEMBER isJunk)
    Q_PROPERTY(bool isCorrupt MEMBER isCorrupt)
    Q_PROPERTY(bool isSelected MEMBER isSelected)

public:
    QString filename; // last path component, case kept
    QUrl fileURL;
    qint64 sizeBytes = 0; // 0 when the size could not be read
    QDateTime creationDate;
    QDateTime modificationDate; // the file's mtime; invalid when it could not be read
    MediaKind kind = MediaKind::video;
    bool isJunk = false;
    bool isCorrupt = false;
    bool isSelected = false; // initially: not junk

    QString id() const { return fileURL.toLocalFile(); }
    QString kindText() const { return rawValue(kind); }

    friend bool operator==(const ScannedMediaItem&, const ScannedMediaItem&) = default;
};

Q_DECLARE_METATYPE(ScannedMediaItem)

// The sizes of the items added up.
inline qint64 totalSizeBytes(const QList<ScannedMediaItem>& items) {
    qint64 total = 0;
    for (const ScannedMediaItem& item : items)
        total += item.sizeBytes;
    return total;
}
