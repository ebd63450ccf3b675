#pragma once

#include "media/ScannedMediaItem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class Ledger;

// Deletes synced media from a card, one item or a batch, together with the camera's proxy and thumbnail files.
// A request only records what is to go and raises a confirmation flag; the panel then calls the matching execute
// operation. Files are removed on the thread pool, since a card can be slow.
//
// With a ledger set, footage goes only when it is in Drive: an item that is neither junk nor corrupt is removed only
// when the fingerprint of its file, computed at deletion time on the thread pool, is in the ledger. A same-named
// file of the same size (camera counters restart after a format) is refused, keeps its file and is reported through
// deletionRefused().
class MediaDeletionHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant itemToDelete READ itemToDeleteVariant NOTIFY itemToDeleteChanged)
    Q_PROPERTY(QVariantList itemsToBatchDelete READ itemsToBatchDeleteVariant NOTIFY itemsToBatchDeleteChanged)
    Q_PROPERTY(bool showSingleDeleteConfirm READ showSingleDeleteConfirm WRITE setShowSingleDeleteConfirm NOTIFY
                   showSingleDeleteConfirmChanged)
    Q_PROPERTY(bool showBatchDeleteConfirm READ showBatchDeleteConfirm WRITE setShowBatchDeleteConfirm NOTIFY
                   showBatchDeleteConfirmChanged)
    // Empty when there is none.
    Q_PROPERTY(QString deleteErrorMessage READ deleteErrorMessage NOTIFY deleteErrorMessageChanged)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY isDeletingChanged)

public:
    // Companion extensions, in the order they are looked for.
    static const QStringList companionExtensions;

    // A media file of a batch that stayed where it was, and why.
    struct Failure {
        QString path;
        QString error;
    };

    // The mount point an item's file lives on; nothing outside it is touched. Called on a worker thread.
    using VolumeRootResolver = std::function<QString(const QString& filePath)>;

    explicit MediaDeletionHelper(QObject* parent = nullptr);

    const std::optional<ScannedMediaItem>& itemToDelete() const { return m_itemToDelete; }
    const QList<ScannedMediaItem>& itemsToBatchDelete() const { return m_itemsToBatchDelete; }
    bool showSingleDeleteConfirm() const { return m_showSingleDeleteConfirm; }
    void setShowSingleDeleteConfirm(bool show);
    bool showBatchDeleteConfirm() const { return m_showBatchDeleteConfirm; }
    void setShowBatchDeleteConfirm(bool show);
    QString deleteErrorMessage() const { return m_deleteErrorMessage.value_or(QString()); }
    const std::optional<QString>& deleteErrorMessageValue() const { return m_deleteErrorMessage; }
    bool isDeleting() const { return m_isDeleting; }
    // Every failure of the last batch, set before its onSuccess is called.
    const QList<Failure>& lastBatchFailures() const { return m_lastBatchFailures; }

    void requestDelete(const ScannedMediaItem& item);
    // An empty list changes nothing.
    void requestBatchDelete(const QList<ScannedMediaItem>& items);

    // onSuccess gets the freed bytes: the item's recorded size (also when it was already gone) plus its
    // companions. It is not called when the file cannot be removed.
    QCoro::Task<> executeSingleDelete(ScannedMediaItem item, std::function<void(qint64 freedBytes)> onSuccess);
    // onSuccess gets the number of media files removed and the freed bytes; called once for a non-empty list,
    // also when some files could not be removed.
    QCoro::Task<> executeBatchDelete(QList<ScannedMediaItem> items,
                                     std::function<void(int removedCount, qint64 freedBytes)> onSuccess);

    // By default the deepest mounted volume whose path holds the file.
    void setVolumeRootResolver(VolumeRootResolver resolver);

    void setLedger(Ledger* ledger);
    // The items of the last execute call that stayed because the ledger does not hold their content.
    const QList<ScannedMediaItem>& lastRefusedItems() const { return m_lastRefusedItems; }

Q_SIGNALS:
    void itemToDeleteChanged();
    void itemsToBatchDeleteChanged();
    void showSingleDeleteConfirmChanged();
    void showBatchDeleteConfirmChanged();
    void deleteErrorMessageChanged();
    void isDeletingChanged();
    // Emitted before the execute call reports (or, for a refused single delete, instead of reporting).
    void deletionRefused(const QList<ScannedMediaItem>& items);

private:
    // The items whose content the ledger confirms (and those without content to lose); sets lastRefusedItems().
    QCoro::Task<QList<ScannedMediaItem>> confirmedInDrive(QList<ScannedMediaItem> items);
    QVariant itemToDeleteVariant() const;
    QVariantList itemsToBatchDeleteVariant() const;
    void setItemToDelete(std::optional<ScannedMediaItem> item);
    void setItemsToBatchDelete(QList<ScannedMediaItem> items);
    void setDeleteErrorMessage(const QString& message);
    void setIsDeleting(bool deleting);

    std::optional<ScannedMediaItem> m_itemToDelete;
    QList<ScannedMediaItem> m_itemsToBatchDelete;
    bool m_showSingleDeleteConfirm = false;
    bool m_showBatchDeleteConfirm = false;
    std::optional<QString> m_deleteErrorMessage;
    bool m_isDeleting = false;
    QList<Failure> m_lastBatchFailures;
    VolumeRootResolver m_volumeRootOf;
    QPointer<Ledger> m_ledger;
    QList<ScannedMediaItem> m_lastRefusedItems;
};
