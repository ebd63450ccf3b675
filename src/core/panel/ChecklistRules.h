#pragma once

#include "media/ConnectedDevice.h"
#include "media/ScanResult.h"
#include "media/ScannedMediaItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class LocalizationManager;

// What the panel reads of the upload engine's published state.
struct EngineQueueView {
    bool isUploading = false;
    bool isPaused = false;
    std::optional<QString> currentUploadingItemId;
    QStringList queuedItemIds;
    QSet<QString> pausedItemIds;
    QSet<QString> completedItemIds;
    std::optional<double> currentFileProgress; // from the latest snapshot, if any

    // The item's first index in the queue, -1 when it is not queued; by a hash built on first use, so that a
    // checklist of any size costs one pass over the queue.
    int queuePosition(const QString& itemId) const;

private:
    mutable QHash<QString, int> m_queuePositions;
    mutable bool m_queueIndexed = false;
};

// nameMatch: the ledger knows a file of this name and size, but only from uploads made with another Google account.
// notInDrive, driveCopyDiffers: the ledger named the file synced, but a content check found no copy in Drive, or one
// that is not this file.
enum class BadgeKind {
    uploading,
    paused,
    queued,
    synced,
    nameMatch,
    notInDrive,
    driveCopyDiffers,
    corrupt,
    junk,
    pending
};
enum class RowAction { none, pauseCurrent, resumeItem, prioritize, requestDelete };

// The state of one checklist row.
struct ChecklistRow {
    ScannedMediaItem item;
    bool selected = false;
    bool uploaded = false;
    bool current = false;
    bool paused = false;
    int queuePosition = -1; // first index in the queue, -1 when not queued
    bool selectionEnabled = true;
    QString volumeLabel; // empty when none is shown
    BadgeKind badge = BadgeKind::pending;
    int badgePercent = 0; // uploading badge only
    RowAction action = RowAction::none;
    // Waiting in the run (queued or paused): it can leave the run without stopping the others.
    bool removable = false;

    friend bool operator==(const ChecklistRow&, const ChecklistRow&) = default;
};

// The checklist's ordering, badges and row actions: pure functions of the panel's and the engine's state.
class ChecklistRules {
public:
    ChecklistRules() = delete;

    // 0 current, 1 queued, 2 paused, 3 pending, 4 uploaded, 5 junk or corrupt.
    static int itemSortRank(const ScannedMediaItem& item, const QSet<QString>& uploadedItemIds,
                            const EngineQueueView& engine);
    static bool isUploaded(const QString& itemId, const QSet<QString>& uploadedItemIds, const EngineQueueView& engine);
    // Stable: by rank, the queue in queue order, then newest first.
    static QList<ScannedMediaItem> sortedForPanel(QList<ScannedMediaItem> items, const QSet<QString>& uploadedItemIds,
                                                  const EngineQueueView& engine);
    // The device's name when two or more devices are connected and the item lies on one of them.
    static QString volumeLabel(const QString& itemId, const QList<ConnectedDevice>& devices);
    // findings: the badge of a row that is not synced, where something is known of it (a name match, a check).
    static ChecklistRow row(const ScannedMediaItem& item, const QSet<QString>& selectedItemIds,
                            const QSet<QString>& uploadedItemIds, const EngineQueueView& engine,
                            const QList<ConnectedDevice>& devices, const QHash<QString, BadgeKind>& findings = {});

    static QString badgeText(const ChecklistRow& row, const LocalizationManager& loc);
    // A colour role: "accent", "orange", "green", "red" or "blue".
    static QString badgeColor(const ChecklistRow& row);
    static QString actionText(RowAction action, const LocalizationManager& loc);
};
