#pragma once

#include <QDateTime>
#include <QString>

// Identifies one version of a file cheaply (a stat), so that a change made by another process is noticed without
// reading the file. An atomic replacement always changes the inode, even within one tick of the file clock.
struct FileStamp {
    bool exists = false;
    QDateTime modified;
    QDateTime metadataChanged;
    qint64 size = 0;
    quint64 inode = 0;

    static FileStamp of(const QString& path);
    bool operator==(const FileStamp&) const = default;
};
