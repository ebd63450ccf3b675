#pragma once

#include "media/ScannedMediaItem.h"
#include "upload/PreemptionReason.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

// The queue of a run: the items still to go, every item of the run by id (so paused ones can come back), and the
// pending request to stop the file in progress. A request belongs to the item it was made for: it applies to that
// item only and disappears when that item ends.
//
// Indexed by item id: taking the next item, asking whether or where an item is queued and looking an item up cost the
// same at any size; only the user's reordering touches the whole queue.
class UploadQueueState {
public:
    // Later copies of an id are dropped.
    void reset(const QList<ScannedMediaItem>& items);
    void clear();

    bool isEmpty() const { return m_order.isEmpty(); }
    // The queued ids in order: the queue's own list, shared rather than copied.
    const QStringList& ids() const { return m_order; }
    // Changes with every change of the order, so that a publisher can tell without comparing lists.
    quint64 version() const { return m_version; }
    ScannedMediaItem takeFront();
    bool contains(const QString& itemId) const { return m_rank.contains(itemId); }
    // 0 for the next item; -1 when the id is not queued.
    qsizetype position(const QString& itemId) const;

    // False when the id is not queued.
    bool moveToFront(const QString& itemId);
    // Any queued copy of the item goes; the item then stands first.
    void putFront(const ScannedMediaItem& item);
    // Directly after the queued item targetItemId, or first when that one is not queued.
    void putAfter(const ScannedMediaItem& item, const QString& targetItemId);
    void removeAll(const QString& itemId);
    std::optional<ScannedMediaItem> knownItem(const QString& itemId) const;

    void requestPreemption(const QString& itemId, const PreemptionReason& reason);
    bool hasPreemption(const QString& itemId) const { return m_preemption && m_preemption->itemId == itemId; }
    // The request for this item, consumed; nothing when there is none for it.
    std::optional<PreemptionReason> takePreemption(const QString& itemId);
    // A request still pending for the item, dropped; returns it.
    std::optional<PreemptionReason> dropPreemption(const QString& itemId);

private:
    struct Preemption {
        QString itemId;
        PreemptionReason reason;
    };

    // Ranks again after a change in the middle; bumps the version when the order differs from `before`.
    void reordered(const QStringList& before);

    QStringList m_order;
    // Queued id -> rank; ranks run on without gaps from the front's, so a position is a subtraction.
    QHash<QString, qint64> m_rank;
    qint64 m_frontRank = 0;
    quint64 m_version = 0;
    QHash<QString, ScannedMediaItem> m_allItemsMap;
    std::optional<Preemption> m_preemption;
};
