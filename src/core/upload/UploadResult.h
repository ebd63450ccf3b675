#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What a run did: items sent (or found finished by their session), items skipped, bytes of the sent items, and
// items left for a later run because another uploader on this machine was sending them, and items whose source file
// could not be read (the run went on with the others).
struct UploadResult {
    struct FailedItem {
        QString itemId;
        QString filename;
        QString reason; // the system's or the engine's own words
        bool operator==(const FailedItem&) const = default;
    };

    int uploadedCount = 0;
    int skippedCount = 0;
    qint64 totalBytesUploaded = 0;
    int deferredCount = 0;
    QList<FailedItem> failedItems;
    // Paused by the user and still paused when the queue ran out: not sent, not failed.
    QStringList pausedItemIds;

    bool operator==(const UploadResult&) const = default;
};
