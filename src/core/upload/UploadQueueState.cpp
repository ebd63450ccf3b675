/*
 * Holds a run's queue as an ordered id list, a rank hash for constant-time positions, and an
 * id-to-item map that keeps every item seen even after it leaves the order. takeFront advances a
 * front rank instead of renumbering, while the reordering methods rebuild every rank through
 * reordered. The version rises whenever the order changes, and at most one preemption request is
 * pending.
 */
#include "upload/UploadQueueState.h"

void UploadQueueState::reset(const QList<ScannedMediaItem>& items) {
    const QStringList before = m_order;
    m_order.clear();
    m_rank.clear();
    m_allItemsMap.clear();
    m_preemption.reset();
    // m_version is not reset; it keeps counting across resets and only rises when the new order
    // differs.
    m_frontRank = 0;
    m_order.reserve(items.size());
    for (const ScannedMediaItem& item : items) {
        const QString id = item.id();
        // A repeated id is skipped, so ranks stay gapless and the first copy's item data is the
        // one kept.
        if (m_allItemsMap.contains(id))
            continue;
        m_rank.insert(id, m_order.size());
        m_order.append(id);
        m_allItemsMap.insert(id, item);
    }
    if (m_order != before)
        ++m_version;
}

void UploadQueueState::clear() {
    if (!m_order.isEmpty())
        ++m_version;
    m_order.clear();
    m_rank.clear();
    m_allItemsMap.clear();
    m_preemption.reset();
}

ScannedMediaItem UploadQueueState::takeFront() {
    // The queue must not be empty. Other ranks stay as they are; raising m_frontRank shifts every
    // position down by one. Example: a=0, b=1, c=2; after taking a, frontRank is 1 and position(c)
    // is 2-1=1.
    const QString id = m_order.takeFirst();
    m_rank.remove(id);
    ++m_frontRank;
    ++m_version;
    // The item stays in m_allItemsMap, so knownItem can still return it after a pause.
    return m_allItemsMap.value(id);
}

qsizetype UploadQueueState::position(const QString& itemId) const {
    const auto found = m_rank.constFind(itemId);
    return found == m_rank.constEnd() ? -1 : qsizetype(*found - m_frontRank);
}

void UploadQueueState::reordered(const QStringList& before) {
    m_rank.clear();
    // After a change in the middle, ranks restart at 0 and equal list indices.
    m_frontRank = 0;
    for (qsizetype i = 0; i < m_order.size(); ++i)
        m_rank.insert(m_order.at(i), i);
    if (m_order != before)
        ++m_version;
}

bool UploadQueueState::moveToFront(const QString& itemId) {
    const qsizetype at = position(itemId);
    if (at < 0)
        return false;
    if (at > 0) {
        const QStringList before = m_order;
        m_order.move(at, 0);
        reordered(before);
    }
    return true;
}

void UploadQueueState::putFront(const ScannedMediaItem& item) {
    const QString id = item.id();
    m_allItemsMap.insert(id, item);
    // An item already first stays put, but its stored data is still replaced.
    if (position(id) == 0)
        return;
    const QStringList before = m_order;
    m_order.removeAll(id);
    m_order.prepend(id);
    reordered(before);
}

void UploadQueueState::putAfter(const ScannedMediaItem& item, const QString& targetItemId) {
    const QString id = item.id();
    m_allItemsMap.insert(id, item);
    const QStringList before = m_order;
    // The item is removed before the target is searched. When the target is the item itself,
    // indexOf therefore gives -1 and the item lands first.
    m_order.removeAll(id);
    // Not queued: indexOf gives -1, and the item stands first.
    m_order.insert(m_order.indexOf(targetItemId) + 1, id);
    reordered(before);
}

void UploadQueueState::removeAll(const QString& itemId) {
    // An unqueued id changes nothing and leaves the version as it is.
    if (!contains(itemId))
        return;
    const QStringList before = m_order;
    m_order.removeAll(itemId);
    reordered(before);
}

std::optional<ScannedMediaItem> UploadQueueState::knownItem(const QString& itemId) const {
    const auto it = m_allItemsMap.constFind(itemId);
    if (it == m_allItemsMap.constEnd())
        return std::nullopt;
    return *it;
}

void UploadQueueState::requestPreemption(const QString& itemId, const PreemptionReason& reason) {
    // A new request replaces any pending one, even when that one is for a different item.
    m_preemption = Preemption{itemId, reason};
}

std::optional<PreemptionReason> UploadQueueState::takePreemption(const QString& itemId) {
    if (!m_preemption || m_preemption->itemId != itemId)
        return std::nullopt;
    const PreemptionReason reason = m_preemption->reason;
    m_preemption.reset();
    return reason;
}

std::optional<PreemptionReason> UploadQueueState::dropPreemption(const QString& itemId) {
    // Behaves exactly like takePreemption; the separate name marks a discard rather than a
    // consume.
    return takePreemption(itemId);
}
