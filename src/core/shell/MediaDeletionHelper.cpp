/*
 * Deletes media files from a card, together with their proxy and thumbnail companions, but only
 * the items the ledger confirms as uploaded. Fingerprinting and removal run on worker threads
 * through QtConcurrent. Results come back to the object's thread by co_await, and a QPointer check
 * follows each suspension. Every removal first checks that the entry's resolved folder lies under
 * the card's root, as found by a replaceable resolver. It also keeps the state that confirm
 * dialogs bind to: the single item, the batch, the error text and whether a deletion is running.
 */
#include "shell/MediaDeletionHelper.h"

#include "ledger/Ledger.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

// Both cases are listed because the filesystem may be case sensitive.
const QStringList MediaDeletionHelper::companionExtensions = {QStringLiteral("lrf"), QStringLiteral("LRF"),
                                                              QStringLiteral("thm"), QStringLiteral("THM")};

namespace {

// A link counts as present even when it dangles: it is what gets removed, never its target.
bool entryExists(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() || info.exists();
}

// The card's root is the folder that holds DCIM: items are only ever found below it.
QString defaultVolumeRoot(const QString& filePath) {
    const QString clean = QDir::cleanPath(filePath);
    // For example, "/media/card/DCIM/100/A.MP4" gives "/media/card", and "/DCIM/100/A.MP4" gives
    // "/". A path with no DCIM folder gives the file's own folder. The last match is used, and
    // "/dcim/" matches too.
    const qsizetype dcim = clean.lastIndexOf(QLatin1String("/DCIM/"), -1, Qt::CaseInsensitive);
    if (dcim >= 0)
        return dcim == 0 ? QStringLiteral("/") : clean.left(dcim);
    return QFileInfo(clean).absolutePath();
}

// The folder holding the entry, every link resolved, must lie inside the volume, so that a linked folder on a
// card can never lead a deletion elsewhere.
bool insideVolume(const QString& path, const QString& volumeRoot) {
    // canonicalFilePath is empty for a path that does not exist, so a missing folder or root is
    // refused.
    const QString realFolder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString realRoot = QFileInfo(volumeRoot).canonicalFilePath();
    if (realFolder.isEmpty() || realRoot.isEmpty())
        return false;
    if (realRoot == QLatin1String("/"))
        return true;
    // The appended slash stops "/media/card2/x" from counting as inside "/media/card".
    return realFolder == realRoot || realFolder.startsWith(realRoot + QLatin1Char('/'));
}

struct Removal {
    bool removed = false;
    QString error; // set when the entry exists and could not be removed
};

Removal removeEntry(const QString& path, const QString& volumeRoot) {
    if (!insideVolume(path, volumeRoot))
        return {false, QStringLiteral("The file is outside its volume")};
    QFile file(path);
    if (file.remove())
        return {true, {}};
    return {false, file.errorString()};
}

// Removes the proxy and thumbnail files next to a media file; returns their total size. Errors are ignored: a
// size read before a failed removal stays counted.
qint64 cleanCompanionFiles(const QString& mediaPath, const QString& volumeRoot) {
    const QFileInfo media(mediaPath);
    // completeBaseName drops only the last suffix, so "A.B.MP4" looks for companions such as
    // "A.B.lrf". Where "lrf" and "LRF" name the same file, entryExists fails on the second once
    // the first is removed, so its size is counted once.
    const QString base = media.absolutePath() + QLatin1Char('/') + media.completeBaseName();
    qint64 total = 0;
    for (const QString& extension : MediaDeletionHelper::companionExtensions) {
        const QString companion = base + QLatin1Char('.') + extension;
        if (!entryExists(companion) || !insideVolume(companion, volumeRoot))
            continue;
        const QFileInfo info(companion);
        // A link frees nothing of its own worth counting and its target is not ours.
        if (!info.isSymLink() && info.isFile())
            total += info.size();
        QFile::remove(companion);
    }
    return total;
}

// ok starts true, so a missing entry counts as success.
struct SingleOutcome {
    bool ok = true;
    QString error;
    qint64 freed = 0;
};

// removed counts only media entries actually removed, and failures lists each path that stayed,
// with its error.
struct BatchOutcome {
    int removed = 0;
    qint64 freed = 0;
    std::optional<QString> lastError;
    QList<MediaDeletionHelper::Failure> failures;
};

} // namespace

MediaDeletionHelper::MediaDeletionHelper(QObject* parent) : QObject(parent), m_volumeRootOf(defaultVolumeRoot) {}

void MediaDeletionHelper::setVolumeRootResolver(VolumeRootResolver resolver) {
    // A null resolver restores the default rather than leaving the helper without one.
    m_volumeRootOf = resolver ? std::move(resolver) : VolumeRootResolver(defaultVolumeRoot);
}

void MediaDeletionHelper::setLedger(Ledger* ledger) {
    m_ledger = ledger;
}

QCoro::Task<QList<ScannedMediaItem>> MediaDeletionHelper::confirmedInDrive(QList<ScannedMediaItem> items) {
    // Cleared first, so after any return it holds only this call's refusals. Without a ledger,
    // every item passes.
    m_lastRefusedItems.clear();
    if (!m_ledger)
        co_return items;
    QStringList paths;
    for (const ScannedMediaItem& item : items)
        paths.append(item.id());
    // None: no file to lose (already gone); an empty text: the file is there but cannot be read.
    QFuture<QList<std::optional<QString>>> pending = QtConcurrent::run([paths] {
        QList<std::optional<QString>> fingerprints;
        for (const QString& path : paths) {
            if (!entryExists(path)) {
                fingerprints.append(std::nullopt);
                continue;
            }
            const QFileInfo info(path);
            fingerprints.append(Ledger::calculateFingerprintSync(path, info.size()).value_or(QString()));
        }
        return fingerprints;
    });
    const QList<std::optional<QString>> fingerprints = co_await pending;
    QPointer<MediaDeletionHelper> self(this);
    QPointer<Ledger> ledger = m_ledger;
    // If the ledger went away during fingerprinting, no item is confirmed.
    if (!ledger)
        co_return {};
    // Records another process wrote since this one last looked count too.
    co_await ledger->waitUntilLoaded();
    if (ledger)
        co_await ledger->refresh();
    if (!self || !ledger)
        co_return {};
    QList<ScannedMediaItem> confirmed;
    // fingerprints has one entry per item, in the same order, so index i pairs each item with its
    // own result.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ScannedMediaItem& item = items[i];
        const std::optional<QString>& fingerprint = fingerprints[i];
        // Junk and damaged files are deleted by the user's choice, not because they reached Drive.
        if (item.isJunk || item.isCorrupt || !fingerprint ||
            (!fingerprint->isEmpty() && ledger->isUploaded(*fingerprint)))
            confirmed.append(item);
        else
            m_lastRefusedItems.append(item);
    }
    co_return confirmed;
}

void MediaDeletionHelper::setShowSingleDeleteConfirm(bool show) {
    if (show == m_showSingleDeleteConfirm)
        return;
    m_showSingleDeleteConfirm = show;
    Q_EMIT showSingleDeleteConfirmChanged();
}

void MediaDeletionHelper::setShowBatchDeleteConfirm(bool show) {
    if (show == m_showBatchDeleteConfirm)
        return;
    m_showBatchDeleteConfirm = show;
    Q_EMIT showBatchDeleteConfirmChanged();
}

void MediaDeletionHelper::requestDelete(const ScannedMediaItem& item) {
    // The item is set before the flag, so a view that opens on the flag already finds it.
    setItemToDelete(item);
    setShowSingleDeleteConfirm(true);
}

void MediaDeletionHelper::requestBatchDelete(const QList<ScannedMediaItem>& items) {
    if (items.isEmpty())
        return;
    setItemsToBatchDelete(items);
    setShowBatchDeleteConfirm(true);
}

QCoro::Task<> MediaDeletionHelper::executeSingleDelete(ScannedMediaItem item,
                                                       std::function<void(qint64 freedBytes)> onSuccess) {
    QPointer<MediaDeletionHelper> self(this);
    QCoro::Task<QList<ScannedMediaItem>> check = confirmedInDrive({item});
    const QList<ScannedMediaItem> confirmed = co_await check;
    if (!self)
        co_return;
    // With a single item, an empty result means it was refused.
    if (confirmed.isEmpty()) {
        Q_EMIT deletionRefused(m_lastRefusedItems);
        setItemToDelete(std::nullopt);
        co_return;
    }
    const QString path = item.id();
    // The volume root is resolved before the worker starts, not on the worker thread.
    const QString volumeRoot = m_volumeRootOf(path);
    const qint64 recordedSize = item.sizeBytes;
    // Named first: g++ 12 destroys the captures of a lambda inside a co_await expression twice.
    QFuture<SingleOutcome> pending = QtConcurrent::run([path, volumeRoot, recordedSize] {
        SingleOutcome result;
        // The recorded size counts even when the entry is already gone. A link frees nothing, so
        // its media size becomes 0.
        qint64 mediaBytes = recordedSize;
        if (entryExists(path)) {
            const bool isLink = QFileInfo(path).isSymLink();
            const Removal removal = removeEntry(path, volumeRoot);
            // A failed removal returns before companions are touched and reports nothing freed.
            if (!removal.removed)
                return SingleOutcome{false, removal.error, 0};
            if (isLink)
                mediaBytes = 0;
        }
        result.freed = mediaBytes + cleanCompanionFiles(path, volumeRoot);
        return result;
    });
    const SingleOutcome outcome = co_await pending;
    if (!self)
        co_return;
    if (outcome.ok) {
        if (onSuccess)
            onSuccess(outcome.freed);
    } else {
        setDeleteErrorMessage(QStringLiteral("删除文件失败: ") + outcome.error);
    }
    // The pending item is cleared on success and on failure alike, which closes the dialog's
    // subject.
    setItemToDelete(std::nullopt);
}

QCoro::Task<>
MediaDeletionHelper::executeBatchDelete(QList<ScannedMediaItem> items,
                                        std::function<void(int removedCount, qint64 freedBytes)> onSuccess) {
    // An empty batch returns before isDeleting is set, so no busy state appears.
    if (items.isEmpty())
        co_return;
    setIsDeleting(true);
    QPointer<MediaDeletionHelper> self(this);
    QCoro::Task<QList<ScannedMediaItem>> check = confirmedInDrive(items);
    const QList<ScannedMediaItem> confirmed = co_await check;
    if (!self)
        co_return;
    QList<std::pair<QString, qint64>> work; // path, recorded size, volume root resolved here on the main thread
    QStringList roots;
    for (const ScannedMediaItem& item : confirmed) {
        work.append({item.id(), item.sizeBytes});
        // roots[i] belongs to work[i], and the worker uses both by index.
        roots.append(m_volumeRootOf(item.id()));
    }
    QFuture<BatchOutcome> pending = QtConcurrent::run([work, roots] {
        BatchOutcome result;
        for (qsizetype i = 0; i < work.size(); ++i) {
            const auto& [path, size] = work[i];
            // A missing entry adds nothing to removed or freed, but its leftover companions are
            // still cleaned.
            if (entryExists(path)) {
                const bool isLink = QFileInfo(path).isSymLink();
                const Removal removal = removeEntry(path, roots[i]);
                if (!removal.removed) {
                    // The companions of a file that stays belong with it.
                    result.lastError = removal.error;
                    result.failures.append({path, removal.error});
                    continue;
                }
                ++result.removed;
                if (!isLink)
                    result.freed += size;
            }
            result.freed += cleanCompanionFiles(path, roots[i]);
        }
        return result;
    });
    const BatchOutcome outcome = co_await pending;
    if (!self)
        co_return;
    // removed is compared with every requested item, including those refused by the check.
    if (outcome.lastError && outcome.removed < items.size())
        setDeleteErrorMessage(QStringLiteral("部分文件删除失败: ") + *outcome.lastError);
    // Replaces the failures of the previous batch.
    m_lastBatchFailures = outcome.failures;
    // Refusals are announced after the removals, with the items confirmedInDrive set aside.
    if (!m_lastRefusedItems.isEmpty())
        Q_EMIT deletionRefused(m_lastRefusedItems);
    if (onSuccess)
        onSuccess(outcome.removed, outcome.freed);
    // The busy flag and the batch are reset only after the callback has run.
    setIsDeleting(false);
    setItemsToBatchDelete({});
}

QVariant MediaDeletionHelper::itemToDeleteVariant() const {
    // An empty QVariant when no single deletion is pending.
    return m_itemToDelete ? QVariant::fromValue(*m_itemToDelete) : QVariant();
}

QVariantList MediaDeletionHelper::itemsToBatchDeleteVariant() const {
    QVariantList list;
    for (const ScannedMediaItem& item : m_itemsToBatchDelete)
        list.append(QVariant::fromValue(item));
    return list;
}

void MediaDeletionHelper::setItemToDelete(std::optional<ScannedMediaItem> item) {
    m_itemToDelete = std::move(item);
    Q_EMIT itemToDeleteChanged();
}

void MediaDeletionHelper::setItemsToBatchDelete(QList<ScannedMediaItem> items) {
    m_itemsToBatchDelete = std::move(items);
    Q_EMIT itemsToBatchDeleteChanged();
}

void MediaDeletionHelper::setDeleteErrorMessage(const QString& message) {
    m_deleteErrorMessage = message;
    Q_EMIT deleteErrorMessageChanged();
}

void MediaDeletionHelper::setIsDeleting(bool deleting) {
    if (deleting == m_isDeleting)
        return;
    m_isDeleting = deleting;
    Q_EMIT isDeletingChanged();
}
