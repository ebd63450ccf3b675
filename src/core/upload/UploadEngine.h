#pragma once

#include "drive/DriveFileLookup.h"
#include "drive/DriveFolderResolver.h"
#include "drive/DriveService.h"
#include "drive/ResumableSessionStore.h"
#include "media/ScannedMediaItem.h"
#include "upload/ChunkTransfer.h"
#include "upload/DriveReconciler.h"
#include "upload/PreemptionReason.h"
#include "upload/ProgressPublisher.h"
#include "upload/RunSessions.h"
#include "upload/SingleFileUploadOutcome.h"
#include "upload/TransferClock.h"
#include "upload/UploadAccount.h"
#include "upload/UploadLocks.h"
#include "upload/UploadProgressState.h"
#include "upload/UploadQueueState.h"
#include "upload/UploadResult.h"
#include "upload/UploadRun.h"
#include "upload/WakeSignal.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class Ledger;

// Uploads the chosen media items to Google Drive, one run at a time, and publishes the run's queue, current item
// and progress. It conducts: the reconciler decides what Drive holds already, the locks keep two uploaders of the
// machine off one file, the chunk transfer sends, the publisher makes the progress snapshots, and the run's
// session records go once the ledger has the upload. Lives on the main thread; queue control (pause, resume, cancel,
// reordering) takes effect at the next chunk boundary of the file in progress, and a pause or cancel also ends a wait
// between retries at once. A cancel at any moment ends the run with UploadError::cancelled.
class UploadEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    // Empty when there is none.
    Q_PROPERTY(QString currentUploadingItemId READ currentUploadingItemIdText NOTIFY currentUploadingItemIdChanged)
    Q_PROPERTY(QStringList queuedItemIds READ queuedItemIds NOTIFY queuedItemIdsChanged)
    Q_PROPERTY(QStringList pausedItemIds READ pausedItemIdList NOTIFY pausedItemIdsChanged)
    Q_PROPERTY(QStringList completedItemIds READ completedItemIdList NOTIFY completedItemIdsChanged)
    // Items of the last run another uploader of this machine was sending: left for a later run.
    Q_PROPERTY(QStringList deferredItemIds READ deferredItemIdList NOTIFY deferredItemIdsChanged)
    // An UploadProgressState, or null before the first snapshot.
    Q_PROPERTY(QVariant currentProgress READ currentProgressVariant NOTIFY currentProgressChanged)
    // Drive (or the network) has failed beyond the quick retries and the run waits before it tries again; the
    // seconds are those left of the wait when read.
    Q_PROPERTY(bool isWaitingForDrive READ isWaitingForDrive NOTIFY waitingForDriveChanged)
    Q_PROPERTY(int retryInSeconds READ retryInSeconds NOTIFY waitingForDriveChanged)

public:
    using ProgressCallback = std::function<void(const UploadProgressState&)>;

    static inline const QString sleepAssertionReason = QStringLiteral("Ferrywell 正在上传素材至 Google Drive");

    // The account is its owner's (the card session resolves it once for the engine and the verifier).
    UploadEngine(Ledger* ledger, UploadAccount account, TransferClock clock = TransferClock::system(),
                 QObject* parent = nullptr);
    ~UploadEngine() override;

    bool isUploading() const { return m_isUploading; }
    bool isPaused() const { return m_isPaused; }
    std::optional<QString> currentUploadingItemId() const { return m_currentUploadingItemId; }
    QStringList queuedItemIds() const { return m_queue.ids(); }
    // Where the item stands in the queue (0: next), -1 when it is not queued; costs the same at any queue size.
    qsizetype queuePosition(const QString& itemId) const { return m_queue.position(itemId); }
    const QSet<QString>& pausedItemIds() const { return m_pausedItemIds; }
    const QSet<QString>& completedItemIds() const { return m_completedItemIds; }
    const QSet<QString>& deferredItemIds() const { return m_deferredItemIds; }
    std::optional<UploadProgressState> currentProgress() const { return m_progress.current(); }
    bool isWaitingForDrive() const { return m_waitDeadline.has_value(); }
    int retryInSeconds() const;
    // What the current or last run has done so far; a failed or cancelled run's counts stay here.
    const UploadResult& runTotals() const { return m_runTotals; }
    // The item the last run was working on when it failed or was cancelled.
    const std::optional<ScannedMediaItem>& failedItem() const { return m_failedItem; }

    // One run over the items, in their order. An empty list returns at once; a run started while a cancelled one
    // still finishes its chunk waits for it. Throws UploadError, AuthError, NetworkError or SourceFileError.
    QCoro::Task<UploadResult> uploadItems(QList<ScannedMediaItem> items, ProgressCallback onProgress = {});

    // Items a content check found missing or altered in Drive although the ledger records them: the next runs look
    // for them in Drive by content instead of trusting the ledger (a new upload replaces the record).
    void setLedgerDistrusted(QSet<QString> itemIds) { m_ledgerDistrustedIds = std::move(itemIds); }

    // Megabytes per second for the runs of this engine instead of the preference (a command's one run); nullopt
    // goes back to the preference, 0 is unlimited.
    void setSpeedLimitOverride(std::optional<double> megabytesPerSecond) { m_speedLimitOverride = megabytesPerSecond; }

    // Before each run Drive's free space is asked for (about.get): items that need more stop the run before anything
    // is created (UploadError::notEnoughSpace). Off: the run tries anyway (the command line's --force).
    void setCheckSpaceBeforeRun(bool check) { m_checkSpaceBeforeRun = check; }

    // Queue control.
    void pause();
    void resume();
    void cancel();
    void prioritize(const QString& itemId, bool immediate);
    void pauseCurrentItemAndProceedNext();
    void resumeItem(const QString& itemId);
    void cancelSingleItem(const QString& itemId);

signals:
    void isUploadingChanged();
    void isPausedChanged();
    void currentUploadingItemIdChanged();
    void queuedItemIdsChanged();
    void pausedItemIdsChanged();
    void completedItemIdsChanged();
    void deferredItemIdsChanged();
    void currentProgressChanged();
    void waitingForDriveChanged();
    // Another process (or panel) of this machine holds the file's upload lock: this run leaves it alone.
    // `holder` names that process when its lock tells ("PID 1234, tidemark-cli"), else it is empty.
    void itemDeferred(const QString& itemId, const QString& filename, const QString& holder);
    // The item's file could not be read (or vanished, or changed while it was sent): it failed, the run goes on.
    void itemFailed(const QString& itemId, const QString& filename, const QString& reason);
    // Emitted just before the single-file notification of an item found already uploaded.
    void itemSkipped(const QString& itemId, const QString& filename);
    // The item is in Drive (uploaded, or found there already): once per item, from this engine only.
    void itemCompleted(const QString& itemId, const QString& filename, qint64 sizeBytes);

private:
    friend class UploadRun;

    // The signed-in account's id for the records of this run; empty when it cannot be learned.
    QCoro::Task<QString> accountIdForRecords();
    QCoro::Task<bool> atChunkBoundary(QString itemId, std::optional<PreemptionReason>* consumed);
    // Throws once the run is cancelled and holds while it is paused.
    QCoro::Task<void> pausePoint();
    // The wait between two tries of a Drive request: ends early on pause or cancel, then holds while paused and
    // throws UploadError::cancelled once the run is cancelled.
    QCoro::Task<void> retryWait(double seconds);
    // The retry policy of every Drive request of the engine, with the account's outage budget.
    void applyRetryPolicy();
    // The run's access token; a token service that is down is waited out like Drive.
    QCoro::Task<QString> validToken();
    // Throws UploadError::notEnoughSpace when Drive says it has less room than the bytes; an unlimited Drive, or one
    // that does not answer, is no reason to stop.
    QCoro::Task<void> checkDriveSpace(qint64 neededBytes);
    void setWaitDeadline(std::optional<double> deadline);
    void throwIfCancelled() const;
    void cleanUp(bool endedWithError);
    // The item's stop request, if still pending, goes with it.
    void finishItem(const QString& itemId);

    // A Drive request that carries the run's token; a refused token is refreshed once and the request repeated.
    template <typename T> QCoro::Task<T> withToken(const std::function<QCoro::Task<T>(QString)>& request) {
        co_return co_await m_account.withRefreshOn401(m_token, request);
    }

    void setUploading(bool value);
    void setPaused(bool value);
    void setCurrentUploadingItemId(std::optional<QString> value);
    void publishQueue();
    // Each set changes in place and announces itself only when it changed.
    void setItemPaused(const QString& itemId, bool paused);
    void addCompleted(const QString& itemId);
    void clearItemSet(QSet<QString>& set, void (UploadEngine::*changed)());
    void addDeferred(const QString& itemId);

    QString currentUploadingItemIdText() const { return m_currentUploadingItemId.value_or(QString()); }
    QStringList pausedItemIdList() const { return QStringList(m_pausedItemIds.cbegin(), m_pausedItemIds.cend()); }
    QStringList completedItemIdList() const {
        return QStringList(m_completedItemIds.cbegin(), m_completedItemIds.cend());
    }
    QStringList deferredItemIdList() const { return QStringList(m_deferredItemIds.cbegin(), m_deferredItemIds.cend()); }
    QVariant currentProgressVariant() const {
        return m_progress.current() ? QVariant::fromValue(*m_progress.current()) : QVariant();
    }

    bool m_isUploading = false;
    bool m_isPaused = false;
    std::optional<QString> m_currentUploadingItemId;
    quint64 m_publishedQueueVersion = 0;
    QSet<QString> m_pausedItemIds;
    QSet<QString> m_completedItemIds;
    QSet<QString> m_deferredItemIds;
    QSet<QString> m_ledgerDistrustedIds;
    std::optional<double> m_waitDeadline; // on m_clock's scale
    RetryPolicy m_retryPolicy;
    UploadResult m_runTotals;
    std::optional<ScannedMediaItem> m_failedItem;

    Ledger* m_ledger;
    UploadAccount m_account;
    QString m_token; // the run's
    DriveService m_drive;
    DriveFolderResolver m_folders;
    DriveFileLookup m_lookup;
    ResumableSessionStore m_sessions;
    TransferClock m_clock;
    ChunkTransfer m_transfer;
    UploadQueueState m_queue;
    ProgressPublisher m_progress;
    DriveReconciler m_reconciler;
    RunSessions m_runSessions;
    // Upload locks stay until the run's ledger records are on disk, so that another uploader finds either the lock
    // or the record.
    UploadLocks m_locks;

    bool m_isCancelled = false;
    std::optional<double> m_speedLimitOverride;
    bool m_checkSpaceBeforeRun = true;
    bool m_runInProgress = false; // until the run's clean-up, even after cancel() said it is over
    WakeSignal m_pauseWake;
    WakeSignal m_waitInterrupt; // pause or cancel
    WakeSignal m_runEnded;
};
