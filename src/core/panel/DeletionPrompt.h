#pragma once

#include "media/ScannedMediaItem.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <optional>

// The two deletion questions of the panel: what is to go, and whether its confirmation dialog is up. A request
// records the items and raises the flag; the view lowers it when the dialog closes.
class DeletionPrompt : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant itemToDelete READ itemToDeleteVariant NOTIFY itemToDeleteChanged)
    Q_PROPERTY(QVariantList itemsToBatchDelete READ itemsToBatchDeleteVariant NOTIFY itemsToBatchDeleteChanged)
    Q_PROPERTY(bool showSingleDeleteConfirm READ showSingleDeleteConfirm WRITE setShowSingleDeleteConfirm NOTIFY
                   showSingleDeleteConfirmChanged)
    Q_PROPERTY(bool showBatchDeleteConfirm READ showBatchDeleteConfirm WRITE setShowBatchDeleteConfirm NOTIFY
                   showBatchDeleteConfirmChanged)

public:
    using QObject::QObject;

    const std::optional<ScannedMediaItem>& itemToDelete() const { return m_itemToDelete; }
    const QList<ScannedMediaItem>& itemsToBatchDelete() const { return m_itemsToBatchDelete; }
    bool showSingleDeleteConfirm() const { return m_showSingleDeleteConfirm; }
    void setShowSingleDeleteConfirm(bool show);
    bool showBatchDeleteConfirm() const { return m_showBatchDeleteConfirm; }
    void setShowBatchDeleteConfirm(bool show);

    void requestDelete(const ScannedMediaItem& item);
    // An empty list changes nothing.
    void requestBatchDelete(const QList<ScannedMediaItem>& items);
    // The deletion ran: nothing is waiting any more (the flags are the view's).
    void clearSingle();
    void clearBatch();

Q_SIGNALS:
    void itemToDeleteChanged();
    void itemsToBatchDeleteChanged();
    void showSingleDeleteConfirmChanged();
    void showBatchDeleteConfirmChanged();

private:
    QVariant itemToDeleteVariant() const;
    QVariantList itemsToBatchDeleteVariant() const;

    std::optional<ScannedMediaItem> m_itemToDelete;
    QList<ScannedMediaItem> m_itemsToBatchDelete;
    bool m_showSingleDeleteConfirm = false;
    bool m_showBatchDeleteConfirm = false;
};
