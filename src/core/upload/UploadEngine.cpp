#include "upload/UploadEngine.h"

#include "account/AuthError.h"
#include "common/AppPaths.h"
#include "common/KillPoint.h"
#include "common/NetworkError.h"
#include "drive/DriveAbout.h"
#include "drive/DriveRequestError.h"
#include "ledger/Ledger.h"
#include "upload/SleepAssertionManager.h"
#include "upload/SourceFileError.h"
#include "upload/SourceFileReader.h"
#include "upload/UploadError.h"
#include "upload/UploadNotificationCenter.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QtConcurrent>

#include <exception>

UploadEngine::UploadEngine(Ledger* ledger, UploadAccount account, TransferClock clock, QObject* parent)
    : QObject(parent), m_ledger(ledger), m_account(std::move(account)), m_folders(m_drive), m_lookup(m_drive),
      m_sessions(m_drive), m_clock(clock), m_transfer(m_drive, m_sessions, std::move(clock)) {
    applyRetryPolicy();
    // A request in flight stops at once for these; the boundary check then decides what follows.
    m_transfer.setInterruptQuery(
        [this](const QString& itemId) { return m_isCancelled || m_isPaused || m_queue.hasPreemption(itemId); });
    m_transfer.setSpeedLimitQuery([this] {
        const double mbps = m_speedLimitOverride                ? *m_speedLimitOverride
                            : m_account.getUploadSpeedLimitMBps ? m_account.getUploadSpeedLimitMBps()
                                                                : 0.0;
        // A positive limit never rounds down to "none".
        return mbps > 0 ? std::max<qint64>(qint64(mbps * 1e6), 1) : qint64(0);
    });
}

UploadEngine::~UploadEngine() {
    SleepAssertionManager::shared().deactivate(this);
    if (m_isUploading)
        UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::idle);
}

void UploadEngine::applyRetryPolicy() {
    RetryPolicy retry([this](double seconds) { return retryWait(seconds); }, {}, m_clock.jitter);
    if (m_account.getOutageWaitMinutes)
        retry.setOutageBudget(std::max(m_account.getOutageWaitMinutes(), 0.0) * 60);
    retry.setOutageObserver([this](double seconds) { setWaitDeadline(m_clock.now() + seconds); });
    m_retryPolicy = retry;
    m_folders.setRetryPolicy(retry);
    m_lookup.setRetryPolicy(retry);
    m_sessions.setRetryPolicy(retry);
    m_transfer.setRetryPolicy(retry);
}

QCoro::Task<QString> UploadEngine::validToken() {
    RetryPolicy::Attempts attempts(m_retryPolicy);
    // The token service made its quick tries already.
    attempts.skipQuickTries();
    for (;;) {
        try {
            co_return co_await m_account.getValidAccessToken();
        } catch (const AuthError& error) {
            if (!error.isTransient() || !attempts.mayRetry())
                throw;
        } catch (const NetworkError&) {
            if (!attempts.mayRetry())
                throw;
        }
        co_await attempts.waitBeforeRetry();
    }
}

QCoro::Task<void> UploadEngine::checkDriveSpace(qint64 neededBytes) {
    const std::function<QCoro::Task<DriveAbout>(QString)> ask = [this](QString token) {
        return DriveAbout::fetch(token, m_drive, m_retryPolicy);
    };
    const std::optional<DriveAbout> about = co_await lookupOrNothing(ask);
    if (!about || !about->storageLimit)
        co_return;
    const qint64 free = std::max<qint64>(*about->storageLimit - about->storageUsage, 0);
    if (neededBytes > free)
        throw UploadError::notEnoughSpace(free, neededBytes);
}

int UploadEngine::retryInSeconds() const {
    return m_waitDeadline ? int(std::ceil(std::max(*m_waitDeadline - m_clock.now(), 0.0))) : 0;
}

void UploadEngine::setWaitDeadline(std::optional<double> deadline) {
    if (m_waitDeadline == deadline)
        return;
    m_waitDeadline = deadline;
    emit waitingForDriveChanged();
}

template <typename T> QCoro::Task<T> UploadEngine::withToken(const std::function<QCoro::Task<T>(QString)>& request) {
    co_return co_await m_account.withRefreshOn401(m_token, request);
}

template <typename T>
QCoro::Task<std::optional<T>> UploadEngine::lookupOrNothing(const std::function<QCoro::Task<T>(QString)>& request) {
    std::optional<T> result;
    try {
        result = co_await withToken(request);
    } catch (const DriveRequestError&) {
    } catch (const NetworkError&) {
    }
    throwIfCancelled();
    co_return result;
}

// MARK: run

QCoro::Task<UploadResult> UploadEngine::uploadItems(QList<ScannedMediaItem> items, ProgressCallback onProgress) {
    if (items.isEmpty())
        co_return UploadResult{};
    {
        // The same item twice: the later copies are dropped.
        QSet<QString> seen;
        items.removeIf([&seen](const ScannedMediaItem& item) {
            const bool repeated = seen.contains(item.id());
            seen.insert(item.id());
            return repeated;
        });
    }
    // A cancelled run may still be finishing its chunk; it owns the queue and flags until its clean-up.
    while (m_runInProgress)
        co_await m_runEnded.wait();
    m_runInProgress = true;

    m_isCancelled = false;
    setPaused(false);
    setUploading(true);
    m_queue.reset(items);
    publishQueue();
    setCurrentUploadingItemId(std::nullopt);
    setCompletedItemIds({});
    setDeferredItemIds({});
    m_runTotals = {};
    m_failedItem.reset();
    applyRetryPolicy();

    UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::uploading);
    SleepAssertionManager::shared().activate(this, sleepAssertionReason);

    const qint64 grandTotal = totalSizeBytes(items);
    // The previous run's last snapshot (its file, 100 %, its speed) must not stand for this run.
    m_currentProgress.reset();
    showItemStarting(items.first(), 1, int(items.size()), 0, grandTotal);

    std::exception_ptr failure;
    UploadResult result;
    try {
        result = co_await runQueue(int(items.size()), grandTotal, std::move(onProgress));
    } catch (...) {
        failure = std::current_exception();
        // The file the run was on when it failed, for the run's report.
        if (m_currentUploadingItemId)
            m_failedItem = m_queue.knownItem(*m_currentUploadingItemId);
    }
    // Records made during the run reach the disk before the run reports its end; then the traces they replace go.
    if (m_ledger)
        co_await m_ledger->flush();
    co_await dropSessionsOnceRecorded();
    m_sessionsToDrop.clear();
    m_runSessions.clear();
    // Removing hundreds of lock files takes tens of milliseconds: off the main thread, and awaited, so that the next
    // run finds them free.
    QFuture<void> released = QtConcurrent::run([locks = std::exchange(m_fileLocks, {})]() mutable { locks.clear(); });
    co_await released;
    cleanUp(failure != nullptr);
    m_runInProgress = false;
    m_runEnded.fire();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<QString> UploadEngine::accountIdForRecords() {
    if (!m_account.getAccountId)
        co_return QString();
    try {
        const QString id = co_await m_account.getAccountId();
        if (m_ledger)
            m_ledger->setAccountId(id);
        co_return id;
    } catch (const TidemarkError&) {
        // Records without an account count for every account, as those of older versions do; the run goes on.
    }
    co_return QString();
}

QCoro::Task<UploadResult> UploadEngine::runQueue(int totalFiles, qint64 grandTotal, ProgressCallback onProgress) {
    m_token = co_await validToken();
    m_accountId = co_await accountIdForRecords();
    // Before any folder is made: a selection that cannot fit stops here.
    if (m_checkSpaceBeforeRun)
        co_await checkDriveSpace(grandTotal);
    throwIfCancelled();
    const QString targetText = m_account.getTargetFolder();
    // Requests are named before they are awaited: g++ 12 destroys a lambda temporary in a co_await twice.
    const std::function<QCoro::Task<QString>(QString)> resolveTarget = [this, targetText](QString token) {
        return m_folders.resolveTargetFolderId(targetText, token);
    };
    // Two uploaders looking for a missing folder at once would each create it: on this machine they take turns.
    // Waiting in vain only risks a second folder, so the run goes on without the lock.
    SharedFileLock folderLock(AppPaths::applicationFolder(), QStringLiteral("drive-folders"));
    co_await folderLock.lockWithoutBlocking();
    const QString rootFolderId = co_await withToken(resolveTarget);
    folderLock.unlock();
    throwIfCancelled();
    const bool useDateFolders = m_account.getCreateDateSubfolder();
    if (m_ledger)
        co_await m_ledger->waitUntilLoaded();
    throwIfCancelled();
    // The sessions earlier runs left: finished uploads whose ledger record a crash kept from the disk, and sessions
    // of files that turn out to be in Drive already.
    m_runSessions = co_await m_sessions.loadResumableSessions();
    throwIfCancelled();
    // Sessions of files the ledger holds (a run killed after its ledger write) have nothing left to do.
    if (m_ledger) {
        for (auto it = m_runSessions.cbegin(); it != m_runSessions.cend(); ++it) {
            if (!it->fingerprint.isEmpty() && m_ledger->isUploaded(it->fingerprint))
                dropSessionOnceRecorded(it.key());
        }
    }
    // Upload locks that killed runs left behind would pile up in the folder.
    QFuture<int> swept = QtConcurrent::run([folder = AppPaths::applicationFolder()] {
        return SharedFileLock::removeOwnerless(folder, QStringLiteral("upload-"));
    });
    co_await swept;

    m_transfer.resetSpeedSampling();
    RunTotals totals;
    totals.totalFiles = totalFiles;
    totals.grandTotal = grandTotal;
    QHash<QString, QList<DriveFileInfo>> listings;

    while (!m_queue.isEmpty()) {
        throwIfCancelled();
        const ScannedMediaItem item = m_queue.takeFront();
        totals.fileIndex += 1;
        // Before the item becomes current, so that its badge never reads the previous file's progress.
        showItemStarting(item, totals.fileIndex, totals.totalFiles, totals.processedBytes, totals.grandTotal);
        publishQueue();
        setCurrentUploadingItemId(item.id());

        // A token per item: a run outlives the token's hour easily.
        m_token = co_await validToken();
        throwIfCancelled();

        QString folderId = rootFolderId;
        QString folderPath = targetText;
        if (useDateFolders) {
            const QString dateName = DriveFolderResolver::dateFolderName(item.creationDate);
            const std::function<QCoro::Task<QString>(QString)> dateFolder = [this, dateName,
                                                                             rootFolderId](QString token) {
                return m_folders.getOrCreateFolder(dateName, rootFolderId, token);
            };
            co_await folderLock.lockWithoutBlocking();
            folderId = co_await withToken(dateFolder);
            folderLock.unlock();
            throwIfCancelled();
            folderPath += QLatin1Char('/') + dateName;
        }
        const QString cloudPath = folderPath + QLatin1Char('/') + item.filename;

        const Ledger::Fingerprinted fingerprinted = co_await Ledger::fingerprintOrReadError(item.id(), item.sizeBytes);
        throwIfCancelled();
        const std::optional<QString>& fingerprint = fingerprinted.fingerprint;
        if (!fingerprint) {
            // Unreadable (a bad sector) or gone: this file fails, the others still go; Drive is not asked anything.
            failItem(item, fingerprinted.readError, &totals);
            continue;
        }
        const bool trustLedger = m_ledger && !m_ledgerDistrustedIds.contains(item.id());
        bool skip = trustLedger && m_ledger->isUploaded(*fingerprint);
        if (!skip && trustLedger && recordFromCompletedSession(item, *fingerprint, cloudPath)) {
            // Sent by an earlier run that ended before its ledger record was written.
            finishItem(item.id());
            totals.processedBytes += item.sizeBytes;
            totals.result.totalBytesUploaded += item.sizeBytes;
            totals.result.uploadedCount += 1;
            QSet<QString> completed = m_completedItemIds;
            completed.insert(item.id());
            setCompletedItemIds(std::move(completed));
            emit itemCompleted(item.id(), item.filename, item.sizeBytes);
            UploadNotificationCenter::shared()->postSingleFileCompleted(item.id(), item.filename, item.sizeBytes);
            co_await dropSessionsOnceRecorded();
            continue;
        }
        QString holder;
        if (!skip && !lockFileForUpload(item, fingerprint, &holder)) {
            finishItem(item.id());
            totals.result.deferredCount += 1;
            m_runTotals = totals.result;
            totals.fileIndex -= 1;
            QSet<QString> deferred = m_deferredItemIds;
            deferred.insert(item.id());
            setDeferredItemIds(std::move(deferred));
            emit itemDeferred(item.id(), item.filename, holder);
            continue;
        }
        if (!skip && trustLedger) {
            // The uploader that held the lock before may have recorded the file since this run looked.
            co_await m_ledger->refresh();
            throwIfCancelled();
            skip = m_ledger->isUploaded(*fingerprint);
        }
        if (!skip) {
            const std::optional<Reconciled> found =
                co_await reconcileWithDrive(item, *fingerprint, folderId, folderPath, &listings, totals, onProgress);
            throwIfCancelled();
            if (found && m_ledger)
                m_ledger->recordUpload(*fingerprint, item.filename, item.sizeBytes, found->cloudFileId,
                                       found->cloudPath, found->md5Checksum, sourceModifiedAt(item), m_accountId);
            skip = found.has_value();
        }

        if (skip) {
            finishItem(item.id());
            // A session of this file left by an earlier run has nothing more to do.
            if (m_runSessions.contains(item.id()))
                dropSessionOnceRecorded(item.id());
            totals.result.skippedCount += 1;
            m_runTotals = totals.result;
            totals.processedBytes += item.sizeBytes;
            QSet<QString> completed = m_completedItemIds;
            completed.insert(item.id());
            setCompletedItemIds(std::move(completed));
            emit itemSkipped(item.id(), item.filename);
            emit itemCompleted(item.id(), item.filename, item.sizeBytes);
            UploadNotificationCenter::shared()->postSingleFileCompleted(item.id(), item.filename, item.sizeBytes);
            UploadProgressState state;
            state.currentFilename = item.filename;
            state.currentFileIndex = totals.fileIndex;
            state.totalFiles = totals.totalFiles;
            state.currentFileProgress = 1.0;
            state.totalUploadedBytes = totals.processedBytes;
            state.totalBytesToUpload = totals.grandTotal;
            state.overallProgress = double(totals.processedBytes) / double(std::max<qint64>(totals.grandTotal, 1));
            state.speedBytesPerSec = m_transfer.currentSpeedBytesPerSec();
            publishProgress(state, onProgress);
            co_await dropSessionsOnceRecorded();
            continue;
        }

        std::optional<PreemptionReason> consumed;
        SingleFileUploadOutcome outcome;
        QString sourceFailure;
        try {
            // No session is opened for a run already cancelled.
            throwIfCancelled();
            outcome = co_await uploadItem(item, fingerprint, folderId, totals, onProgress, &consumed);
        } catch (const SourceFileError& error) {
            sourceFailure = error.localizedDescription();
        } catch (const UploadError& error) {
            if (error.kind() != UploadError::Kind::fileNotFound) {
                finishItem(item.id());
                throw;
            }
            sourceFailure = error.localizedDescription();
        } catch (...) {
            finishItem(item.id());
            throw;
        }
        if (!sourceFailure.isEmpty()) {
            // Its session stays, so a later run resumes it once the file reads again.
            failItem(item, sourceFailure, &totals);
            continue;
        }

        if (outcome.isPreempted) {
            if (consumed && consumed->kind() == PreemptionReason::Kind::jumpQueue)
                m_queue.putAfter(item, consumed->targetItemId());
            else if (!consumed)
                m_queue.putFront(item);
            // pauseCurrent waits among the paused items, skipCurrent leaves the run.
            publishQueue();
            totals.fileIndex -= 1; // the item keeps its number when it comes back
            continue;
        }

        finishItem(item.id());
        totals.processedBytes += item.sizeBytes;
        totals.result.totalBytesUploaded += item.sizeBytes;
        totals.result.uploadedCount += 1;
        m_runTotals = totals.result;
        QSet<QString> completed = m_completedItemIds;
        completed.insert(item.id());
        setCompletedItemIds(std::move(completed));
        if (m_ledger) {
            m_ledger->recordUpload(*fingerprint, item.filename, item.sizeBytes, outcome.cloudFileId, cloudPath,
                                   outcome.md5Checksum.isEmpty() ? std::nullopt
                                                                 : std::optional<QString>(outcome.md5Checksum),
                                   sourceModifiedAt(item), m_accountId);
        }
        // The finished session's record stays as the upload's trace until the ledger's record is on disk.
        dropSessionOnceRecorded(item.id());
        emit itemCompleted(item.id(), item.filename, item.sizeBytes);
        UploadNotificationCenter::shared()->postSingleFileCompleted(item.id(), item.filename, item.sizeBytes);
        co_await dropSessionsOnceRecorded();
    }
    // A file whose last chunk was in flight at the cancel is recorded above, but the run still ends cancelled.
    throwIfCancelled();

    UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::completed);
    co_return totals.result;
}

void UploadEngine::failItem(const ScannedMediaItem& item, const QString& reason, RunTotals* totals) {
    finishItem(item.id());
    totals->processedBytes += item.sizeBytes;
    totals->result.failedItems.append({item.id(), item.filename, reason});
    m_runTotals = totals->result;
    emit itemFailed(item.id(), item.filename, reason);
}

bool UploadEngine::recordFromCompletedSession(const ScannedMediaItem& item, const QString& fingerprint,
                                              const QString& cloudPath) {
    const auto found = m_runSessions.constFind(item.id());
    if (!m_ledger || found == m_runSessions.constEnd() || !found->isCompleted() || found->fingerprint != fingerprint ||
        found->fileSize != item.sizeBytes)
        return false;
    m_ledger->recordUpload(fingerprint, item.filename, item.sizeBytes, found->completedFileId, cloudPath,
                           found->completedMd5Checksum.isEmpty() ? std::nullopt
                                                                 : std::optional<QString>(found->completedMd5Checksum),
                           sourceModifiedAt(item));
    dropSessionOnceRecorded(item.id());
    return true;
}

void UploadEngine::dropSessionOnceRecorded(const QString& itemId) {
    m_sessionsToDrop.append({itemId, m_ledger ? m_ledger->recordGeneration() : 0});
}

QCoro::Task<void> UploadEngine::dropSessionsOnceRecorded() {
    QStringList paths;
    m_sessionsToDrop.removeIf([&](const SessionToDrop& drop) {
        if (m_ledger && !m_ledger->isSavedThrough(drop.generation))
            return false;
        paths.append(drop.path);
        return true;
    });
    if (paths.isEmpty())
        co_return;
    KillPoint::reached("ledger-written");
    for (const QString& path : std::as_const(paths))
        m_runSessions.remove(path);
    co_await m_sessions.removeResumableSessions(paths);
}

std::optional<QDateTime> UploadEngine::sourceModifiedAt(const ScannedMediaItem& item) {
    return item.modificationDate.isValid() ? std::optional<QDateTime>(item.modificationDate) : std::nullopt;
}

QCoro::Task<std::optional<UploadEngine::Reconciled>>
UploadEngine::reconcileWithDrive(ScannedMediaItem item, QString fingerprint, QString folderId, QString folderPath,
                                 QHash<QString, QList<DriveFileInfo>>* listings, RunTotals totals,
                                 ProgressCallback onProgress) {
    // Our MD5 of the file, read at most once and only when a candidate calls for it; none when the file could not
    // be read whole or changed meanwhile.
    std::optional<std::optional<QString>> ours;

    // (a) Our fingerprint property, anywhere: another computer's upload, another folder setting, a lost ledger.
    const std::function<QCoro::Task<QList<DriveFileInfo>>(QString)> byFingerprint = [this, fingerprint](QString token) {
        return m_lookup.findByFingerprint(fingerprint, token);
    };
    const std::function<QCoro::Task<QList<DriveFileInfo>>(QString)> list = [this, folderId](QString token) {
        return m_lookup.listFolder(folderId, token);
    };
    // The folder's listing, needed for (b), travels together with the query: one round trip instead of two on a
    // long link. Both tasks start here and are both awaited before anything leaves this function.
    QCoro::Task<std::optional<QList<DriveFileInfo>>> carriersFound = lookupOrNothing(byFingerprint);
    std::optional<QCoro::Task<std::optional<QList<DriveFileInfo>>>> listed;
    if (!listings->contains(folderId))
        listed.emplace(lookupOrNothing(list));
    std::exception_ptr failure;
    std::optional<QList<DriveFileInfo>> found;
    try {
        found = co_await carriersFound;
    } catch (...) {
        failure = std::current_exception();
    }
    if (listed) {
        try {
            // A listing only saves work: without it the folder's items are uploaded.
            const std::optional<QList<DriveFileInfo>> listing = co_await *listed;
            if (!failure)
                listings->insert(folderId, listing.value_or(QList<DriveFileInfo>()));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    // Unknown is not "absent": the item is uploaded (a second copy at worst), never recorded on a guess.
    const QList<DriveFileInfo> carriers = found.value_or(QList<DriveFileInfo>());
    for (const DriveFileInfo& carrier : std::as_const(carriers)) {
        if (carrier.trashed || carrier.size != item.sizeBytes)
            continue;
        // The fingerprint leaves the middle of a large file out: a copy whose MD5 Drive names must match ours too, or
        // a bad copy that could not be trashed would pass for the file.
        if (!carrier.md5Checksum.isEmpty()) {
            if (!ours)
                ours = co_await localMd5(item, totals, onProgress);
            if (!*ours || **ours != carrier.md5Checksum)
                continue;
        }
        const std::function<QCoro::Task<QString>(QString)> resolvePath = [this, carrier](QString token) {
            return m_lookup.pathOf(carrier, token);
        };
        const QString path =
            (co_await lookupOrNothing(resolvePath)).value_or(folderPath + QLatin1Char('/') + carrier.name);
        co_return Reconciled{carrier.id, path, ours && *ours ? **ours : std::optional<QString>()};
    }

    // (b) The same name and size in the item's folder: the same file only when the MD5s agree.
    const QList<DriveFileInfo> listing = listings->value(folderId);
    for (const DriveFileInfo& file : listing) {
        if (file.name != item.filename || file.size != item.sizeBytes || file.md5Checksum.isEmpty())
            continue;
        if (!ours)
            ours = co_await localMd5(item, totals, onProgress);
        if (*ours && **ours == file.md5Checksum)
            co_return Reconciled{file.id, folderPath + QLatin1Char('/') + item.filename, **ours};
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> UploadEngine::localMd5(ScannedMediaItem item, RunTotals totals,
                                                           ProgressCallback onProgress) {
    const QString path = item.id();
    const auto stamp = [path]() -> std::pair<qint64, QDateTime> {
        const QFileInfo info(path);
        return {info.size(), info.lastModified().toUTC()};
    };
    QFuture<std::pair<qint64, QDateTime>> before = QtConcurrent::run(stamp);
    const auto first = co_await before;
    if (first.first != item.sizeBytes)
        co_return std::nullopt;
    SourceFileReader reader(path, item.sizeBytes);
    if (!co_await reader.open())
        co_return std::nullopt;
    const auto publishChecked = [&](qint64 hashed) {
        UploadProgressState state = m_currentProgress.value_or(UploadProgressState{});
        state.currentFilename = item.filename;
        state.currentFileIndex = totals.fileIndex;
        state.totalFiles = totals.totalFiles;
        state.currentFileProgress = item.sizeBytes > 0 ? double(hashed) / double(item.sizeBytes) : 1.0;
        state.totalUploadedBytes = totals.processedBytes;
        state.totalBytesToUpload = totals.grandTotal;
        state.overallProgress = double(totals.processedBytes) / double(std::max<qint64>(totals.grandTotal, 1));
        state.estimatedSecondsRemaining.reset();
        state.isChecking = true;
        publishProgress(state, onProgress);
    };
    publishChecked(0);
    for (qint64 offset = 0; offset < item.sizeBytes;) {
        offset = std::min(item.sizeBytes, offset + md5StepBytes);
        try {
            co_await reader.hashUpTo(offset);
        } catch (const SourceFileError&) {
            co_return std::nullopt;
        } catch (const UploadError&) {
            co_return std::nullopt; // gone from its path: the upload reports it
        }
        throwIfCancelled();
        while (m_isPaused && !m_isCancelled)
            co_await m_pauseWake.wait();
        throwIfCancelled();
        publishChecked(offset);
    }
    // A file written to while it was read is not the file whose MD5 this is.
    QFuture<std::pair<qint64, QDateTime>> after = QtConcurrent::run(stamp);
    if (co_await after != first)
        co_return std::nullopt;
    co_return reader.md5Hex();
}

QCoro::Task<SingleFileUploadOutcome> UploadEngine::uploadItem(ScannedMediaItem item, std::optional<QString> fingerprint,
                                                              QString folderId, RunTotals totals,
                                                              ProgressCallback onProgress,
                                                              std::optional<PreemptionReason>* consumed) {
    const QString itemId = item.id();
    const ChunkTransfer::BoundaryCheck boundary = [this, itemId, consumed]() {
        return atChunkBoundary(itemId, consumed);
    };
    const ChunkTransfer::ProgressSink publish = [this, onProgress](const UploadProgressState& state) {
        publishProgress(state, onProgress);
    };
    const std::function<QCoro::Task<SingleFileUploadOutcome>(QString)> upload = [&, this](QString token) {
        return m_transfer.uploadSingleFile(item, fingerprint, folderId, token, totals.fileIndex, totals.totalFiles,
                                           totals.processedBytes, totals.grandTotal, boundary, publish);
    };
    co_return co_await withToken(upload);
}

QCoro::Task<bool> UploadEngine::atChunkBoundary(QString itemId, std::optional<PreemptionReason>* consumed) {
    for (bool woken = false;; woken = true) {
        if (m_isCancelled)
            throw UploadError::cancelled();
        if (std::optional<PreemptionReason> reason = m_queue.takePreemption(itemId)) {
            *consumed = reason;
            co_return true;
        }
        // After waking only the cancel and stop checks are made again.
        if (woken || !m_isPaused) {
            // The time spent paused is no transfer time.
            if (woken)
                m_transfer.restartSpeedSample();
            co_return false;
        }
        co_await m_pauseWake.wait();
    }
}

QCoro::Task<void> UploadEngine::retryWait(double seconds) {
    // Outside a run (the collaborators' public face) the flags belong to no one.
    if (!m_runInProgress) {
        co_await m_clock.sleep(seconds, nullptr);
        setWaitDeadline(std::nullopt);
        co_return;
    }
    if (!m_isCancelled && !m_isPaused)
        co_await m_clock.sleep(seconds, &m_waitInterrupt);
    while (!m_isCancelled && m_isPaused)
        co_await m_pauseWake.wait();
    // Trying again now: the waiting state ends, whatever the answer.
    setWaitDeadline(std::nullopt);
    throwIfCancelled();
}

void UploadEngine::throwIfCancelled() const {
    if (m_isCancelled)
        throw UploadError::cancelled();
}

void UploadEngine::finishItem(const QString& itemId) {
    const std::optional<PreemptionReason> unused = m_queue.dropPreemption(itemId);
    // A pause that never took hold does not leave the item marked paused.
    if (unused && unused->kind() == PreemptionReason::Kind::pauseCurrent && m_pausedItemIds.contains(itemId)) {
        QSet<QString> paused = m_pausedItemIds;
        paused.remove(itemId);
        setPausedItemIds(std::move(paused));
    }
}

void UploadEngine::cleanUp(bool endedWithError) {
    SleepAssertionManager::shared().deactivate(this);
    setWaitDeadline(std::nullopt);
    setUploading(false);
    setPaused(false);
    setCurrentUploadingItemId(std::nullopt);
    m_queue.clear();
    publishQueue();
    setPausedItemIds({});
    // A cancelled run that still finished its last file returns its result, but the cancel made it idle.
    if (endedWithError || m_isCancelled)
        UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::idle);
}

bool UploadEngine::lockFileForUpload(const ScannedMediaItem& item, const std::optional<QString>& fingerprint,
                                     QString* holder) {
    // By content where it can be read (the same card mounted elsewhere is the same file), else by path.
    const QString key =
        fingerprint ? *fingerprint
                    : QString::fromLatin1(QCryptographicHash::hash(QFileInfo(item.id()).absoluteFilePath().toUtf8(),
                                                                   QCryptographicHash::Sha256)
                                              .toHex());
    const QString name = QStringLiteral("upload-") + key;
    if (m_fileLocks.contains(name))
        return true;
    SharedFileLock lock(AppPaths::applicationFolder(), name);
    if (!lock.tryLock()) {
        *holder = lock.holderDescription();
        // Only another uploader defers the file. A lock that cannot be written (a full or read-only app folder)
        // must not keep footage from reaching Drive; the content check after the upload still guards it.
        return !lock.isHeldElsewhere();
    }
    m_fileLocks.emplace(name, std::move(lock));
    return true;
}

// MARK: queue control

void UploadEngine::pause() {
    if (!m_isUploading || m_isPaused)
        return;
    setPaused(true);
    SleepAssertionManager::shared().deactivate(this);
    UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::paused);
    m_waitInterrupt.fire();
}

void UploadEngine::resume() {
    if (!m_isUploading || !m_isPaused)
        return;
    setPaused(false);
    SleepAssertionManager::shared().activate(this, sleepAssertionReason);
    UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::uploading);
    m_pauseWake.fire();
}

void UploadEngine::cancel() {
    SleepAssertionManager::shared().deactivate(this);
    m_isCancelled = true;
    setUploading(false);
    setPaused(false);
    m_pauseWake.fire();
    m_waitInterrupt.fire();
    setCurrentUploadingItemId(std::nullopt);
    m_queue.clear();
    publishQueue();
    setPausedItemIds({});
    UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::idle);
}

void UploadEngine::prioritize(const QString& itemId, bool immediate) {
    if (!m_queue.moveToFront(itemId))
        return;
    publishQueue();
    if (immediate && m_currentUploadingItemId) {
        m_queue.requestPreemption(*m_currentUploadingItemId, PreemptionReason::jumpQueue(itemId));
        if (m_isPaused)
            resume();
    }
}

void UploadEngine::pauseCurrentItemAndProceedNext() {
    if (!m_currentUploadingItemId)
        return;
    QSet<QString> paused = m_pausedItemIds;
    paused.insert(*m_currentUploadingItemId);
    setPausedItemIds(std::move(paused));
    m_queue.requestPreemption(*m_currentUploadingItemId, PreemptionReason::pauseCurrent());
    if (m_isPaused)
        resume();
}

void UploadEngine::resumeItem(const QString& itemId) {
    if (m_pausedItemIds.contains(itemId)) {
        QSet<QString> paused = m_pausedItemIds;
        paused.remove(itemId);
        setPausedItemIds(std::move(paused));
    }
    const std::optional<ScannedMediaItem> item = m_queue.knownItem(itemId);
    if (!item)
        return;
    if (m_currentUploadingItemId == itemId) {
        // Still in progress: its pause has not taken hold yet, so withdrawing it is enough.
        m_queue.dropPreemption(itemId);
        return;
    }
    m_queue.putFront(*item);
    publishQueue();
    if (m_currentUploadingItemId) {
        m_queue.requestPreemption(*m_currentUploadingItemId, PreemptionReason::jumpQueue(itemId));
        if (m_isPaused)
            resume();
    }
}

void UploadEngine::cancelSingleItem(const QString& itemId) {
    if (m_pausedItemIds.contains(itemId)) {
        QSet<QString> paused = m_pausedItemIds;
        paused.remove(itemId);
        setPausedItemIds(std::move(paused));
    }
    if (m_currentUploadingItemId == itemId) {
        m_queue.requestPreemption(itemId, PreemptionReason::skipCurrent());
        if (m_isPaused)
            resume();
        return;
    }
    m_queue.removeAll(itemId);
    publishQueue();
}

// MARK: collaborators' public face

QCoro::Task<QString> UploadEngine::resolveTargetFolderId(QString targetText, QString token) {
    co_return co_await m_folders.resolveTargetFolderId(targetText, token);
}

QCoro::Task<QString> UploadEngine::getOrCreateFolder(QString name, std::optional<QString> parentId, QString token) {
    co_return co_await m_folders.getOrCreateFolder(name, parentId, token);
}

QCoro::Task<QHash<QString, qint64>> UploadEngine::fetchCloudExistingFiles(QString folderId, QString token) {
    co_return co_await m_folders.fetchCloudExistingFiles(folderId, token);
}

QString UploadEngine::mimeType(const QString& extension) {
    return DriveFolderResolver::mimeType(extension);
}

QCoro::Task<SingleFileUploadOutcome> UploadEngine::uploadSingleFile(ScannedMediaItem item, QString parentFolderId,
                                                                    QString token, int fileIndex, int totalFiles,
                                                                    qint64 baseUploadedBytes, qint64 grandTotalBytes,
                                                                    ProgressCallback onProgress) {
    const QString itemId = item.id();
    const std::optional<QString> fingerprint = co_await Ledger::calculateFingerprint(itemId, item.sizeBytes);
    std::optional<PreemptionReason> consumed;
    const ChunkTransfer::BoundaryCheck boundary = [this, itemId, &consumed]() {
        return atChunkBoundary(itemId, &consumed);
    };
    const ChunkTransfer::ProgressSink publish = [this, onProgress](const UploadProgressState& state) {
        publishProgress(state, onProgress);
    };
    co_return co_await m_transfer.uploadSingleFile(item, fingerprint, parentFolderId, token, fileIndex, totalFiles,
                                                   baseUploadedBytes, grandTotalBytes, boundary, publish);
}

// MARK: publishing

void UploadEngine::publishProgress(const UploadProgressState& state, const ProgressCallback& onProgress) {
    m_currentProgress = state;
    emit currentProgressChanged();
    if (onProgress)
        onProgress(state);
}

void UploadEngine::showItemStarting(const ScannedMediaItem& item, int fileIndex, int totalFiles, qint64 processedBytes,
                                    qint64 grandTotal) {
    // Speed and time left carry over from the run's previous file; the progress callback only gets measured
    // snapshots.
    UploadProgressState state = m_currentProgress.value_or(UploadProgressState{});
    state.currentFilename = item.filename;
    state.currentFileIndex = fileIndex;
    state.totalFiles = totalFiles;
    state.currentFileProgress = 0;
    state.totalUploadedBytes = processedBytes;
    state.totalBytesToUpload = grandTotal;
    state.overallProgress = double(processedBytes) / double(std::max<qint64>(grandTotal, 1));
    m_currentProgress = state;
    emit currentProgressChanged();
}

void UploadEngine::setUploading(bool value) {
    if (m_isUploading == value)
        return;
    m_isUploading = value;
    emit isUploadingChanged();
}

void UploadEngine::setPaused(bool value) {
    if (m_isPaused == value)
        return;
    m_isPaused = value;
    emit isPausedChanged();
}

void UploadEngine::setCurrentUploadingItemId(std::optional<QString> value) {
    if (m_currentUploadingItemId == value)
        return;
    m_currentUploadingItemId = std::move(value);
    emit currentUploadingItemIdChanged();
}

void UploadEngine::publishQueue() {
    QStringList ids = m_queue.ids();
    if (ids == m_queuedItemIds)
        return;
    m_queuedItemIds = std::move(ids);
    emit queuedItemIdsChanged();
}

void UploadEngine::setPausedItemIds(QSet<QString> value) {
    if (m_pausedItemIds == value)
        return;
    m_pausedItemIds = std::move(value);
    emit pausedItemIdsChanged();
}

void UploadEngine::setDeferredItemIds(QSet<QString> value) {
    if (m_deferredItemIds == value)
        return;
    m_deferredItemIds = std::move(value);
    emit deferredItemIdsChanged();
}

void UploadEngine::setCompletedItemIds(QSet<QString> value) {
    if (m_completedItemIds == value)
        return;
    m_completedItemIds = std::move(value);
    emit completedItemIdsChanged();
}
