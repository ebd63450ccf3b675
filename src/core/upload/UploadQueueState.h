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
class UploadQueueState {
public:
    // Later copies of an id are dropped.
    void reset(const QList<ScannedMediaItem>& items);
    void clear();

    bool isEmpty() const { return m_activeQueue.isEmpty(); }
    QStringList ids() const;
    ScannedMediaItem takeFront();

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
    void dropAllPreemptions() { m_preemption.reset(); }

private:
    struct Preemption {
        QString itemId;
        PreemptionReason reason;
    };

    QList<ScannedMediaItem> m_activeQueue;
    QHash<QString, ScannedMediaItem> m_allItemsMap;
    std::optional<Preemption> m_preemption;
};
