#include "upload/UploadQueueState.h"

#include <QSet>

void UploadQueueState::reset(const QList<ScannedMediaItem>& items) {
    clear();
    QSet<QString> seen;
    for (const ScannedMediaItem& item : items) {
        if (seen.contains(item.id()))
            continue;
        seen.insert(item.id());
        m_activeQueue.append(item);
        m_allItemsMap.insert(item.id(), item);
    }
}

void UploadQueueState::clear() {
    m_activeQueue.clear();
    m_allItemsMap.clear();
    m_preemption.reset();
}

QStringList UploadQueueState::ids() const {
    QStringList ids;
    ids.reserve(m_activeQueue.size());
    for (const ScannedMediaItem& item : m_activeQueue)
        ids.append(item.id());
    return ids;
}

ScannedMediaItem UploadQueueState::takeFront() {
    return m_activeQueue.takeFirst();
}

bool UploadQueueState::moveToFront(const QString& itemId) {
    for (qsizetype i = 0; i < m_activeQueue.size(); ++i) {
        if (m_activeQueue.at(i).id() == itemId) {
            m_activeQueue.move(i, 0);
            return true;
        }
    }
    return false;
}

void UploadQueueState::putFront(const ScannedMediaItem& item) {
    removeAll(item.id());
    m_activeQueue.prepend(item);
}

void UploadQueueState::putAfter(const ScannedMediaItem& item, const QString& targetItemId) {
    removeAll(item.id());
    for (qsizetype i = 0; i < m_activeQueue.size(); ++i) {
        if (m_activeQueue.at(i).id() == targetItemId) {
            m_activeQueue.insert(i + 1, item);
            return;
        }
    }
    m_activeQueue.prepend(item);
}

void UploadQueueState::removeAll(const QString& itemId) {
    m_activeQueue.removeIf([&](const ScannedMediaItem& queued) { return queued.id() == itemId; });
}

std::optional<ScannedMediaItem> UploadQueueState::knownItem(const QString& itemId) const {
    const auto it = m_allItemsMap.constFind(itemId);
    if (it == m_allItemsMap.constEnd())
        return std::nullopt;
    return *it;
}

void UploadQueueState::requestPreemption(const QString& itemId, const PreemptionReason& reason) {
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
    return takePreemption(itemId);
}
