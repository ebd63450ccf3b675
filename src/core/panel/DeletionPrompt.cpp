/*
 * Holds the pending single and batch deletions and the flags that show their confirmation dialogs,
 * with one change signal per property. A request stores the items before raising its flag, so a
 * view that opens the dialog on the flag already finds them. The setters signal only on a real
 * change, and clearing the items leaves the flags as they are.
 */
#include "panel/DeletionPrompt.h"

void DeletionPrompt::setShowSingleDeleteConfirm(bool show) {
    if (show == m_showSingleDeleteConfirm)
        return;
    m_showSingleDeleteConfirm = show;
    Q_EMIT showSingleDeleteConfirmChanged();
}

void DeletionPrompt::setShowBatchDeleteConfirm(bool show) {
    if (show == m_showBatchDeleteConfirm)
        return;
    m_showBatchDeleteConfirm = show;
    Q_EMIT showBatchDeleteConfirmChanged();
}

void DeletionPrompt::requestDelete(const ScannedMediaItem& item) {
    m_itemToDelete = item;
    Q_EMIT itemToDeleteChanged();
    setShowSingleDeleteConfirm(true);
}

void DeletionPrompt::requestBatchDelete(const QList<ScannedMediaItem>& items) {
    if (items.isEmpty())
        return;
    m_itemsToBatchDelete = items;
    Q_EMIT itemsToBatchDeleteChanged();
    setShowBatchDeleteConfirm(true);
}

void DeletionPrompt::clearSingle() {
    m_itemToDelete.reset();
    Q_EMIT itemToDeleteChanged();
}

void DeletionPrompt::clearBatch() {
    m_itemsToBatchDelete.clear();
    Q_EMIT itemsToBatchDeleteChanged();
}

QVariant DeletionPrompt::itemToDeleteVariant() const {
    // An empty QVariant when nothing waits, which the view can test as null.
    return m_itemToDelete ? QVariant::fromValue(*m_itemToDelete) : QVariant();
}

QVariantList DeletionPrompt::itemsToBatchDeleteVariant() const {
    QVariantList list;
    for (const ScannedMediaItem& item : m_itemsToBatchDelete)
        list.append(QVariant::fromValue(item));
    return list;
}
