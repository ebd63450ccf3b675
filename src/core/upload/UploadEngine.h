#pragma once

#include "common/SharedFileLock.h"
#include "drive/DriveFileInfo.h"
#include "drive/DriveFileLookup.h"
#include "drive/DriveFolderResolver.h"
#include "drive/DriveService.h"
#include "drive/ResumableSessionStore.h"
#include "media/ScannedMediaItem.h"
#include "upload/ChunkTransfer.h"
#include "upload/PreemptionReason.h"
#include "upload/SingleFileUploadOutcome.h"
#include "upload/TransferClock.h"
#include "upload/UploadAccount.h"
#include "upload/UploadProgressState.h"
#include "upload/UploadQueueState.h"
#include "upload/UploadResult.h"
#include "upload/WakeSignal.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>

class Ledger;

// Uploads the chosen media items to Google Drive, one run at a time, and publishes the run's queue, current item
// and progress. Lives on the main thread; queue control (pause, resume, cancel, reordering) takes effect at the
// next chunk boundary of the file in progress, and a pause or cancel also ends a wait between retries at once.
// A cancel at any moment ends the run with UploadError::cancelled.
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
    QStringList queuedItemIds() const { return m_queuedItemIds; }
    const QSet<QString>& pausedItemIds() const { return m_pausedItemIds; }
    const QSet<QString>& completedItemIds() const { return m_completedItemIds; }
    const QSet<QString>& deferredItemIds() const { return m_deferredItemIds; }
    std::optional<UploadProgressState> currentProgress() const { return m_currentProgress; }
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

    // Drive folder resolution.
    QCoro::Task<QString> resolveTargetFolderId(QString targetText, QString token);
    QCoro::Task<QString> getOrCreateFolder(QString name, std::optional<QString> parentId, QString token);
    QCoro::Task<QHash<QString, qint64>> fetchCloudExistingFiles(QString folderId, QString token);
    static QString mimeType(const QString& extension);

    // One file through its resumable session; the run's building block.
    QCoro::Task<SingleFileUploadOutcome> uploadSingleFile(ScannedMediaItem item, QString parentFolderId, QString token,
                                                          int fileIndex, int totalFiles, qint64 baseUploadedBytes,
                                                          qint64 grandTotalBytes, ProgressCallback onProgress = {});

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
    struct RunTotals {
        int totalFiles = 0;
        qint64 grandTotal = 0;
        int fileIndex = 0;
        qint64 processedBytes = 0;
        UploadResult result;
    };

    // A copy in Drive that holds the item's content.
    struct Reconciled {
        QString cloudFileId;
        QString cloudPath;
        std::optional<QString> md5Checksum; // ours, when it was compared
    };
    static constexpr qint64 md5StepBytes = 64 * 1024 * 1024;

    // The signed-in account's id for the records of this run; empty when it cannot be learned.
    QCoro::Task<QString> accountIdForRecords();
    QCoro::Task<UploadResult> runQueue(int totalFiles, qint64 grandTotal, ProgressCallback onProgress);
    // For an item the ledger does not know: a non-trashed file carrying its fingerprint and size anywhere, else a
    // file of its name and size in its folder, each only when Drive's MD5 (if it names one; always in the folder)
    // equals ours. Queries that fail count as nothing found. `listings` caches the folder listings of the run.
    QCoro::Task<std::optional<Reconciled>> reconcileWithDrive(ScannedMediaItem item, QString fingerprint,
                                                              QString folderId, QString folderPath,
                                                              QHash<QString, QList<DriveFileInfo>>* listings,
                                                              RunTotals totals, ProgressCallback onProgress);
    // The MD5 of the whole file, read on the thread pool with "checking" snapshots; none when the file cannot be read
    // whole or its size or modification time changed while it was read.
    QCoro::Task<std::optional<QString>> localMd5(ScannedMediaItem item, RunTotals totals, ProgressCallback onProgress);
    static std::optional<QDateTime> sourceModifiedAt(const ScannedMediaItem& item);
    void failItem(const ScannedMediaItem& item, const QString& reason, RunTotals* totals);
    // An earlier run's finished session of this very file (same content) whose ledger record never reached the disk:
    // the record is made from it now. False when there is none.
    bool recordFromCompletedSession(const ScannedMediaItem& item, const QString& fingerprint, const QString& cloudPath);
    // The item's session record goes once the ledger's record of the item is on disk (at once without a ledger).
    void dropSessionOnceRecorded(const QString& itemId);
    QCoro::Task<void> dropSessionsOnceRecorded();
    QCoro::Task<SingleFileUploadOutcome> uploadItem(ScannedMediaItem item, std::optional<QString> fingerprint,
                                                    QString folderId, RunTotals totals, ProgressCallback onProgress,
                                                    std::optional<PreemptionReason>* consumed);
    QCoro::Task<bool> atChunkBoundary(QString itemId, std::optional<PreemptionReason>* consumed);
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
    template <typename T> QCoro::Task<T> withToken(const std::function<QCoro::Task<T>(QString)>& request);
    // The same for a lookup whose failure (DriveRequestError, NetworkError) means "nothing known": none then. A
    // cancelled run still ends.
    template <typename T>
    QCoro::Task<std::optional<T>> lookupOrNothing(const std::function<QCoro::Task<T>(QString)>& request);

    void publishProgress(const UploadProgressState& state, const ProgressCallback& onProgress);
    // The panel's snapshot for an item about to start, before any of its bytes are measured.
    void showItemStarting(const ScannedMediaItem& item, int fileIndex, int totalFiles, qint64 processedBytes,
                          qint64 grandTotal);
    void setUploading(bool value);
    void setPaused(bool value);
    void setCurrentUploadingItemId(std::optional<QString> value);
    void publishQueue();
    void setPausedItemIds(QSet<QString> value);
    void setCompletedItemIds(QSet<QString> value);
    void setDeferredItemIds(QSet<QString> value);
    // Takes the machine-wide upload lock of the file (kept until the run's records are on disk); false when another
    // uploader holds it.
    // false when another uploader holds it, with that holder in *holder.
    bool lockFileForUpload(const ScannedMediaItem& item, const std::optional<QString>& fingerprint, QString* holder);

    QString currentUploadingItemIdText() const { return m_currentUploadingItemId.value_or(QString()); }
    QStringList pausedItemIdList() const { return QStringList(m_pausedItemIds.cbegin(), m_pausedItemIds.cend()); }
    QStringList completedItemIdList() const {
        return QStringList(m_completedItemIds.cbegin(), m_completedItemIds.cend());
    }
    QStringList deferredItemIdList() const { return QStringList(m_deferredItemIds.cbegin(), m_deferredItemIds.cend()); }
    QVariant currentProgressVariant() const {
        return m_currentProgress ? QVariant::fromValue(*m_currentProgress) : QVariant();
    }

    bool m_isUploading = false;
    bool m_isPaused = false;
    std::optional<QString> m_currentUploadingItemId;
    QStringList m_queuedItemIds;
    QSet<QString> m_pausedItemIds;
    QSet<QString> m_completedItemIds;
    QSet<QString> m_deferredItemIds;
    QSet<QString> m_ledgerDistrustedIds;
    std::optional<UploadProgressState> m_currentProgress;
    std::optional<double> m_waitDeadline; // on m_clock's scale
    RetryPolicy m_retryPolicy;
    UploadResult m_runTotals;
    std::optional<ScannedMediaItem> m_failedItem;
    // Upload locks this run took, by lock name; released once the run's ledger records are on disk, so that another
    // uploader finds either the lock or the record.
    std::map<QString, SharedFileLock> m_fileLocks;
    // The session file as the run found it, and the records waiting for the ledger's write before they go.
    QHash<QString, ResumableSessionRecord> m_runSessions;
    struct SessionToDrop {
        QString path;
        quint64 generation; // the ledger's, when the item was recorded
    };
    QList<SessionToDrop> m_sessionsToDrop;

    Ledger* m_ledger;
    UploadAccount m_account;
    DriveService m_drive;
    DriveFolderResolver m_folders;
    DriveFileLookup m_lookup;
    ResumableSessionStore m_sessions;
    TransferClock m_clock;
    ChunkTransfer m_transfer;
    UploadQueueState m_queue;

    bool m_isCancelled = false;
    std::optional<double> m_speedLimitOverride;
    bool m_checkSpaceBeforeRun = true;
    bool m_runInProgress = false; // until the run's clean-up, even after cancel() said it is over
    QString m_token;
    QString m_accountId;
    WakeSignal m_pauseWake;
    WakeSignal m_waitInterrupt; // pause or cancel
    WakeSignal m_runEnded;
};
