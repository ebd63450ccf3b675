#pragma once

#include "media/ScannedMediaItem.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

// The result of scanning one DCIM folder.
struct ScanResult {
    QList<ScannedMediaItem> items; // newest first
    qint64 totalSizeBytes = 0;     // over items, junk included
    int ignoredCount = 0;          // blacklisted, unrecognised and hidden files met by the walk
    qint64 ignoredSizeBytes = 0;   // blacklisted files only
    int junkCount = 0;
    qint64 junkSizeBytes = 0;
    double scanDurationSeconds = 0;

    // No items, every count and sum 0, duration 0.
    static ScanResult empty() { return {}; }

    // The same scan without the given items, its totals and junk figures counted again.
    ScanResult without(const QSet<QString>& itemIds) const {
        ScanResult kept = *this;
        kept.items.clear();
        kept.totalSizeBytes = 0;
        kept.junkCount = 0;
        kept.junkSizeBytes = 0;
        for (const ScannedMediaItem& item : items) {
            if (itemIds.contains(item.id()))
                continue;
            kept.items.append(item);
            kept.totalSizeBytes += item.sizeBytes;
            if (item.isJunk) {
                ++kept.junkCount;
                kept.junkSizeBytes += item.sizeBytes;
            }
        }
        return kept;
    }

    friend bool operator==(const ScanResult&, const ScanResult&) = default;
};

Q_DECLARE_METATYPE(ScanResult)
