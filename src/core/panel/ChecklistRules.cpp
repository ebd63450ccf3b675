/*
 * Turns a scanned item, the set of uploaded ids and a view of the upload engine into what the
 * panel shows: a sort rank, a badge with its text and color, a row action and a volume label.
 * EngineQueueView::queuePosition builds its lookup table on first use and reuses it while
 * m_queueIndexed stays set.
 */
#include "panel/ChecklistRules.h"

#include "texts/LocalizationManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Returns the index of the id in queuedItemIds, or -1 when it is not queued. The table is filled
// backwards so that a repeated id keeps its lowest index: for [a, b, a], a maps to 0.
int EngineQueueView::queuePosition(const QString& itemId) const {
    if (!m_queueIndexed) {
        m_queuePositions.clear();
        m_queuePositions.reserve(queuedItemIds.size());
        for (int i = int(queuedItemIds.size()) - 1; i >= 0; --i)
            m_queuePositions.insert(queuedItemIds[i], i); // the first index wins
        m_queueIndexed = true;
    }
    return m_queuePositions.value(itemId, -1);
}

// Ranks: 0 current, 1 queued, 2 paused, 3 pending, 4 uploaded, 5 junk or corrupt. The tests run
// engine first, so an item both queued and uploaded ranks 1, and a pending item (the fallback 3)
// sits above synced ones.
int ChecklistRules::itemSortRank(const ScannedMediaItem& item, const QSet<QString>& uploadedItemIds,
                                 const EngineQueueView& engine) {
    const QString id = item.id();
    if (engine.currentUploadingItemId && *engine.currentUploadingItemId == id)
        return 0;
    if (engine.queuePosition(id) >= 0)
        return 1;
    if (engine.pausedItemIds.contains(id))
        return 2;
    if (uploadedItemIds.contains(id) || engine.completedItemIds.contains(id))
        return 4;
    if (item.isJunk || item.isCorrupt)
        return 5;
    return 3;
}

// Either record is enough; an id in neither counts as not uploaded.
bool ChecklistRules::isUploaded(const QString& itemId, const QSet<QString>& uploadedItemIds,
                                const EngineQueueView& engine) {
    return uploadedItemIds.contains(itemId) || engine.completedItemIds.contains(itemId);
}

QList<ScannedMediaItem> ChecklistRules::sortedForPanel(QList<ScannedMediaItem> items,
                                                       const QSet<QString>& uploadedItemIds,
                                                       const EngineQueueView& engine) {
    // Keys are computed once per item; item points into the by-value items list, which lives until
    // the function returns.
    struct Keyed {
        int rank;
        qsizetype queuePosition;
        const ScannedMediaItem* item;
    };
    QList<Keyed> keyed;
    keyed.reserve(items.size());
    for (const ScannedMediaItem& item : items) {
        const int rank = itemSortRank(item, uploadedItemIds, engine);
        // The maximum given to other ranks is never compared, since the comparator reads positions
        // only within rank 1.
        qsizetype position = std::numeric_limits<qsizetype>::max();
        if (rank == 1)
            position = engine.queuePosition(item.id());
        keyed.append({rank, position, &item});
    }
    // Within rank 1 the engine's order decides: queue [b, a] puts b before a whatever their dates.
    // Every other tie goes newest first, and stable_sort keeps equal dates in input order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.rank == 1 && a.queuePosition != b.queuePosition)
            return a.queuePosition < b.queuePosition;
        return a.item->creationDate > b.item->creationDate;
    });
    QList<ScannedMediaItem> sorted;
    sorted.reserve(keyed.size());
    for (const Keyed& k : keyed)
        sorted.append(*k.item);
    return sorted;
}

QString ChecklistRules::volumeLabel(const QString& itemId, const QList<ConnectedDevice>& devices) {
    // With fewer than two devices no row carries a label; an id under no device's root gets an
    // empty label too.
    if (devices.size() < 2)
        return {};
    for (const ConnectedDevice& device : devices) {
        // A whole path component: the card at /media/u/CARD must not claim the items of /media/u/CARD2.
        QString root = device.id();
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        if (!itemId.startsWith(root))
            continue;
        // Two cards of one kind share a name: the volume's own name then tells them apart.
        const QString name = device.displayName();
        const bool shared = std::any_of(devices.begin(), devices.end(), [&](const ConnectedDevice& other) {
            return other.id() != device.id() && other.displayName() == name;
        });
        // Example: two cards shown as X with volume names A and B give "X · A" and "X · B"; a name
        // no other device has is used alone.
        return shared ? name + QStringLiteral(" · ") + device.volumeName : name;
    }
    return {};
}

// Flags are set first, then the first matching case picks the badge: engine states, then synced,
// then a finding, then corrupt, junk and pending. A finding thus outranks corrupt or junk but
// never an engine state or a sync.
ChecklistRow ChecklistRules::row(const ScannedMediaItem& item, const QSet<QString>& selectedItemIds,
                                 const QSet<QString>& uploadedItemIds, const EngineQueueView& engine,
                                 const QList<ConnectedDevice>& devices, const QHash<QString, BadgeKind>& findings) {
    ChecklistRow row;
    const QString id = item.id();
    row.item = item;
    row.selected = selectedItemIds.contains(id);
    row.uploaded = isUploaded(id, uploadedItemIds, engine);
    row.current = engine.currentUploadingItemId && *engine.currentUploadingItemId == id;
    row.paused = engine.pausedItemIds.contains(id);
    row.queuePosition = engine.queuePosition(id);
    // Selection is locked only while uploading, and only for the current, queued or paused item.
    row.selectionEnabled = !(engine.isUploading && (row.current || row.queuePosition >= 0 || row.paused));
    row.volumeLabel = volumeLabel(id, devices);

    if (row.current && engine.isPaused) {
        row.badge = BadgeKind::paused;
    } else if (row.current) {
        row.badge = BadgeKind::uploading;
        // A missing progress reads 0; std::clamp passes NaN through unchanged, so isfinite turns
        // it into 0. The percent truncates: 0.456 gives 45.
        const double fraction = std::clamp(engine.currentFileProgress.value_or(0.0), 0.0, 1.0);
        row.badgePercent = std::isfinite(fraction) ? int(fraction * 100) : 0;
    } else if (row.paused) {
        row.badge = BadgeKind::paused;
    } else if (row.queuePosition >= 0) {
        row.badge = BadgeKind::queued;
    } else if (row.uploaded) {
        row.badge = BadgeKind::synced;
    } else if (const auto found = findings.constFind(id); found != findings.cend()) {
        row.badge = *found;
    } else if (item.isCorrupt) {
        row.badge = BadgeKind::corrupt;
    } else if (item.isJunk) {
        row.badge = BadgeKind::junk;
    } else {
        row.badge = BadgeKind::pending;
    }

    // The current file of a paused run reads "Paused": its action resumes, never pauses again.
    if (row.current && engine.isPaused)
        row.action = RowAction::resumeItem;
    else if (row.current)
        row.action = RowAction::pauseCurrent;
    else if (row.paused)
        row.action = RowAction::resumeItem;
    else if (row.queuePosition >= 0)
        row.action = RowAction::prioritize;
    else if (row.uploaded || item.isJunk || item.isCorrupt)
        row.action = RowAction::requestDelete;
    // Only a waiting item, paused or queued, can be removed, never the one being uploaded.
    row.removable = !row.current && (row.paused || row.queuePosition >= 0);
    return row;
}

QString ChecklistRules::badgeText(const ChecklistRow& row, const LocalizationManager& loc) {
    switch (row.badge) {
    case BadgeKind::uploading:
        return loc.badgeUploading() + QLatin1Char(' ') + QString::number(row.badgePercent) + QLatin1Char('%');
    case BadgeKind::paused:
        return loc.badgePaused();
    case BadgeKind::queued:
        // Positions are zero-based, the text one-based: the head of the queue reads 1.
        return loc.badgeQueued(row.queuePosition + 1);
    case BadgeKind::synced:
        return loc.badgeSynced();
    case BadgeKind::nameMatch:
        return loc.badgeNameMatch();
    case BadgeKind::notInDrive:
        return loc.badgeNotInDrive();
    case BadgeKind::driveCopyDiffers:
        return loc.badgeDriveCopyDiffers();
    case BadgeKind::corrupt:
        return loc.badgeCorrupt();
    case BadgeKind::junk:
        return loc.badgeJunk();
    case BadgeKind::pending:
        return loc.badgePending();
    }
    // Reached only for a value outside the enumerators, as after the two switches below.
    return {};
}

QString ChecklistRules::badgeColor(const ChecklistRow& row) {
    switch (row.badge) {
    case BadgeKind::uploading:
        return QStringLiteral("accent");
    case BadgeKind::paused:
    case BadgeKind::queued:
    case BadgeKind::junk:
    case BadgeKind::nameMatch:
    case BadgeKind::notInDrive:
        return QStringLiteral("orange");
    case BadgeKind::synced:
        return QStringLiteral("green");
    case BadgeKind::corrupt:
    case BadgeKind::driveCopyDiffers:
        return QStringLiteral("red");
    case BadgeKind::pending:
        return QStringLiteral("blue");
    }
    return {};
}

QString ChecklistRules::actionText(RowAction action, const LocalizationManager& loc) {
    switch (action) {
    case RowAction::pauseCurrent:
        return loc.pauseBtn();
    case RowAction::resumeItem:
        return loc.resumeBtn();
    case RowAction::prioritize:
        return loc.prioritizeBtn();
    case RowAction::requestDelete:
        return loc.deleteBtn();
    case RowAction::none:
        break;
    }
    return {};
}
