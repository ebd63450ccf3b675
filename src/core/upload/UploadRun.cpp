#include "upload/UploadRun.h"

#include "ledger/Ledger.h"
#include "upload/SourceFileError.h"
#include "upload/UploadEngine.h"
#include "upload/UploadError.h"
#include "upload/UploadNotificationCenter.h"

namespace {

// What the next file needs to get ready (its fingerprint, lock, ledger, session), in seconds of the current one's last
// bytes: the link carries both for a moment rather than neither.
constexpr double nextFileLeadSeconds = 0.05;

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

UploadRun::UploadRun(UploadEngine& engine, int totalFiles, qint64 grandTotal) : m_engine(engine) {
    m_at.totalFiles = totalFiles;
    m_at.grandTotal = grandTotal;
}

QCoro::Task<UploadResult> UploadRun::run() {
    UploadEngine& e = m_engine;
    e.m_token = co_await e.validToken();
    m_accountId = co_await e.accountIdForRecords();
    // Before any folder or session is made a selection that cannot fit stops; Drive is asked alongside the lookups.
    if (e.m_checkSpaceBeforeRun)
        m_spaceCheck.emplace(checkSpace());
    e.m_folders.setCreationGate([this] { return spaceChecked(); });
    std::exception_ptr failure;
    try {
        e.throwIfCancelled();
        m_targetText = e.m_account.getTargetFolder();
        // Requests are named before they are awaited: g++ 12 destroys a lambda temporary in a co_await twice.
        const std::function<QCoro::Task<QString>(QString)> resolveTarget = [&e,
                                                                            targetText = m_targetText](QString token) {
            return e.m_folders.resolveTargetFolderId(targetText, token);
        };
        co_await e.m_locks.takeFolderTurn();
        m_rootFolderId = co_await e.withToken(resolveTarget);
        e.m_locks.endFolderTurn();
        e.throwIfCancelled();
        m_useDateFolders = e.m_account.getCreateDateSubfolder();
        if (e.m_ledger)
            co_await e.m_ledger->waitUntilLoaded();
        e.throwIfCancelled();
        co_await e.m_runSessions.load();
        e.throwIfCancelled();
        e.m_runSessions.dropThoseRecorded();
        co_await e.m_locks.sweepOwnerless();

        e.m_transfer.resetSpeedSampling();
        e.m_reconciler.reset();
        while (!e.m_queue.isEmpty()) {
            e.throwIfCancelled();
            const ScannedMediaItem item = e.m_queue.takeFront();
            m_at.fileIndex += 1;
            // Back from a pause or a jump: its bytes in Drive count again as the file's own.
            m_at.processedBytes -= m_heldBytes.take(item.id());
            // Before the item becomes current, so that its badge never reads the previous file's progress.
            e.m_progress.starting(item.filename, m_at);
            e.publishQueue();
            e.setCurrentUploadingItemId(item.id());
            co_await runItem(item);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await settleLookAhead();
    try {
        co_await settleFinishing();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // Its answer no longer matters when nothing needed the room; nothing of it outlives the run.
    if (m_spaceCheck)
        co_await *m_spaceCheck;
    e.m_folders.setCreationGate({});
    if (failure)
        std::rethrow_exception(failure);
    m_result.pausedItemIds = QStringList(e.m_pausedItemIds.cbegin(), e.m_pausedItemIds.cend());
    m_result.pausedItemIds.sort();
    // A file whose last chunk was in flight at the cancel is recorded, but the run still ends cancelled.
    e.throwIfCancelled();

    UploadNotificationCenter::shared()->postLifecycleState(&e, UploadNotificationCenter::completed);
    co_return m_result;
}

QCoro::Task<void> UploadRun::checkSpace() {
    try {
        co_await m_engine.checkDriveSpace(m_at.grandTotal);
    } catch (...) {
        m_spaceFailure = std::current_exception();
    }
    m_spaceCheckEnded = true;
    m_changed.fire();
}

QCoro::Task<void> UploadRun::spaceChecked() {
    while (m_spaceCheck && !m_spaceCheckEnded)
        co_await m_changed.wait();
    if (m_spaceFailure)
        std::rethrow_exception(m_spaceFailure);
}

QCoro::Task<std::pair<QString, QString>> UploadRun::folderOf(ScannedMediaItem item) {
    UploadEngine& e = m_engine;
    if (!m_useDateFolders)
        co_return std::pair(m_rootFolderId, m_targetText);
    const QString dateName = DriveFolderResolver::dateFolderName(item.creationDate);
    const std::function<QCoro::Task<QString>(QString)> dateFolder = [&e, dateName,
                                                                     rootId = m_rootFolderId](QString token) {
        return e.m_folders.getOrCreateFolder(dateName, rootId, token);
    };
    co_await e.m_locks.takeFolderTurn();
    const QString folderId = co_await e.withToken(dateFolder);
    e.m_locks.endFolderTurn();
    e.throwIfCancelled();
    co_return std::pair(folderId, m_targetText + QLatin1Char('/') + dateName);
}

void UploadRun::lookAheadFromCurrent() {
    const UploadEngine& e = m_engine;
    if (m_lookAhead || e.m_queue.isEmpty())
        return;
    if (const std::optional<ScannedMediaItem> next = e.m_queue.knownItem(e.m_queue.ids().constFirst()))
        m_lookAhead.emplace(lookAhead(*next));
}

QCoro::Task<void> UploadRun::lookAhead(ScannedMediaItem item) {
    UploadEngine& e = m_engine;
    try {
        const auto [folderId, folderPath] = co_await folderOf(item);
        const Ledger::Fingerprinted fingerprinted = co_await Ledger::fingerprintOrReadError(item.id(), item.sizeBytes);
        // What the ledger knows needs no question; a file that cannot be read fails at its turn.
        if (!fingerprinted.fingerprint || (e.m_ledger && e.m_ledger->isUploaded(*fingerprinted.fingerprint)))
            co_return;
        const QString fingerprint = *fingerprinted.fingerprint;
        if (co_await e.m_reconciler.lookAhead(item, fingerprint, folderId))
            co_await e.m_sessions.openAhead(item.id(), item.filename, item.sizeBytes, fingerprint, folderId, e.m_token);
    } catch (...) {
        // Cancelled, or Drive failed: the item's turn meets it again.
    }
}

QCoro::Task<void> UploadRun::settleLookAhead() {
    if (!m_lookAhead)
        co_return;
    co_await *m_lookAhead;
    m_lookAhead.reset();
}

QCoro::Task<void> UploadRun::runItem(ScannedMediaItem item) {
    UploadEngine& e = m_engine;
    co_await settleLookAhead();
    // A token per item: a run outlives the token's hour easily.
    e.m_token = co_await e.validToken();
    e.throwIfCancelled();
    const auto [folderId, folderPath] = co_await folderOf(item);
    const QString cloudPath = folderPath + QLatin1Char('/') + item.filename;

    const Ledger::Fingerprinted fingerprinted = co_await Ledger::fingerprintOrReadError(item.id(), item.sizeBytes);
    e.throwIfCancelled();
    if (!fingerprinted.fingerprint) {
        // Unreadable (a bad sector) or gone: this file fails, the others still go; Drive is not asked anything.
        co_await afterFinishing(nullptr);
        failItem(item, fingerprinted.readError);
        co_return;
    }
    const QString fingerprint = *fingerprinted.fingerprint;
    if (m_sentFingerprints.contains(fingerprint)) {
        // A file of the same content was sent by this run: its record (or failure) decides, not an earlier answer.
        co_await settleFinishing();
        e.m_reconciler.forgetAhead(item.id());
    }
    const bool trustLedger = e.m_ledger && !e.m_ledgerDistrustedIds.contains(item.id());
    bool skip = trustLedger && e.m_ledger->isUploaded(fingerprint);
    // What this item records or reports comes after the file before it has finished.
    if (!skip && trustLedger && e.m_runSessions.contains(item.id()))
        co_await afterFinishing(nullptr);
    if (!skip && trustLedger && e.m_runSessions.recordFromCompleted(item, fingerprint, cloudPath)) {
        // Sent by an earlier run that ended before its ledger record was written.
        countUploaded(item);
        emit e.itemCompleted(item.id(), item.filename, item.sizeBytes);
        UploadNotificationCenter::shared()->postSingleFileCompleted(item.id(), item.filename, item.sizeBytes);
        co_await e.m_runSessions.dropRecorded();
        co_return;
    }
    QString holder;
    if (!skip && !e.m_locks.lockFile(item, fingerprint, &holder)) {
        co_await afterFinishing(nullptr);
        e.finishItem(item.id());
        m_result.deferredCount += 1;
        e.m_runTotals = m_result;
        m_at.fileIndex -= 1;
        e.addDeferred(item.id());
        emit e.itemDeferred(item.id(), item.filename, holder);
        co_return;
    }
    if (!skip && trustLedger) {
        // The uploader that held the lock before may have recorded the file since this run looked.
        co_await e.m_ledger->refresh();
        e.throwIfCancelled();
        skip = e.m_ledger->isUploaded(fingerprint);
    }
    std::optional<DriveReconciler::Found> found;
    if (!skip) {
        found = co_await e.m_reconciler.find(item, fingerprint, folderId, folderPath, m_at);
        e.throwIfCancelled();
        skip = found.has_value();
    }
    if (skip) {
        co_await afterFinishing(nullptr);
        if (found)
            record(item, fingerprint, found->cloudFileId, found->cloudPath, found->md5Checksum);
        countSkipped(item);
        co_await e.m_runSessions.dropRecorded();
    } else {
        co_await sendItem(item, fingerprint, folderId, cloudPath);
    }
}

QCoro::Task<void> UploadRun::sendItem(ScannedMediaItem item, QString fingerprint, QString folderId, QString cloudPath) {
    co_await spaceChecked();
    m_sentFingerprints.insert(fingerprint);
    auto sending = std::make_unique<Sending>();
    Sending* const s = sending.get();
    s->itemId = item.id();
    s->task.emplace(sendAndRecord(item, fingerprint, folderId, cloudPath, s));
    while (!s->ended && !s->lastBytesGoing)
        co_await m_changed.wait();
    if (!s->ended) {
        // One file finishes at a time: the one before goes first.
        std::exception_ptr before;
        try {
            co_await settleFinishing();
        } catch (...) {
            before = std::current_exception();
        }
        if (!s->ended) {
            s->detached = true;
            m_at.processedBytes += item.sizeBytes;
            m_finishing = std::move(sending);
        }
        if (before)
            std::rethrow_exception(before);
        if (!sending)
            co_return;
    }
    co_await *s->task;
    if (s->failure)
        std::rethrow_exception(s->failure);
}

QCoro::Task<void> UploadRun::settleFinishing() {
    while (m_finishing && !m_finishing->ended)
        co_await m_changed.wait();
    if (!m_finishing)
        co_return;
    const std::unique_ptr<Sending> done = std::move(m_finishing);
    co_await *done->task;
    if (done->failure) {
        // The run's report names the file that failed, not the one sent since.
        m_engine.setCurrentUploadingItemId(done->itemId);
        std::rethrow_exception(done->failure);
    }
}

QCoro::Task<void> UploadRun::afterFinishing(const Sending* s) {
    while (m_finishing && m_finishing.get() != s && !m_finishing->ended)
        co_await m_changed.wait();
}

QCoro::Task<void> UploadRun::sendAndRecord(ScannedMediaItem item, QString fingerprint, QString folderId,
                                           QString cloudPath, Sending* s) {
    UploadEngine& e = m_engine;
    try {
        std::optional<PreemptionReason> consumed;
        SingleFileUploadOutcome outcome;
        QString sourceFailure;
        try {
            // No session is opened for a run already cancelled.
            e.throwIfCancelled();
            outcome = co_await uploadItem(item, fingerprint, folderId, &consumed, s);
        } catch (const SourceFileError& error) {
            sourceFailure = error.localizedDescription();
        } catch (const UploadError& error) {
            if (error.kind() != UploadError::Kind::fileNotFound) {
                e.finishItem(item.id());
                throw;
            }
            sourceFailure = error.localizedDescription();
        } catch (...) {
            e.finishItem(item.id());
            throw;
        }
        if (!sourceFailure.isEmpty()) {
            // Its session stays, so a later run resumes it once the file reads again.
            co_await afterFinishing(s);
            failItem(item, sourceFailure, s->detached);
        } else if (outcome.isPreempted) {
            if (consumed && consumed->kind() == PreemptionReason::Kind::jumpQueue)
                e.m_queue.putAfter(item, consumed->targetItemId());
            else if (!consumed)
                e.m_queue.putFront(item);
            // pauseCurrent waits among the paused items, skipCurrent leaves the run.
            e.publishQueue();
            m_at.fileIndex -= 1; // the item keeps its number when it comes back
            // What Drive holds of it stays in the run's total, which never goes back.
            m_at.processedBytes += outcome.heldBytes;
            m_heldBytes.insert(item.id(), outcome.heldBytes);
        } else {
            co_await afterFinishing(s);
            countUploaded(item, s->detached);
            record(item, fingerprint, outcome.cloudFileId, cloudPath, nonEmpty(outcome.md5Checksum));
            // The finished session's record stays as the upload's trace until the ledger's record is on disk.
            e.m_runSessions.dropOnceRecorded(item.id());
            emit e.itemCompleted(item.id(), item.filename, item.sizeBytes);
            UploadNotificationCenter::shared()->postSingleFileCompleted(item.id(), item.filename, item.sizeBytes);
            co_await e.m_runSessions.dropRecorded();
        }
    } catch (...) {
        s->failure = std::current_exception();
    }
    s->ended = true;
    m_changed.fire();
}

QCoro::Task<bool> UploadRun::atBoundary(QString itemId, std::optional<PreemptionReason>* consumed, Sending* s) {
    UploadEngine& e = m_engine;
    if (s->detached) {
        // Its last bytes, or bytes Drive lost, sent after the run went on: the queue's requests are the current
        // file's now; a pause or cancel still holds.
        co_await e.pausePoint();
        co_return false;
    }
    // The file before failed while this one went: the run ends with its failure.
    if (m_finishing && m_finishing->ended && m_finishing->failure)
        co_await settleFinishing();
    // The item's session is open and its bytes are about to go: the next item's questions go alongside.
    lookAheadFromCurrent();
    co_return co_await e.atChunkBoundary(itemId, consumed);
}

QCoro::Task<SingleFileUploadOutcome> UploadRun::uploadItem(ScannedMediaItem item, QString fingerprint, QString folderId,
                                                           std::optional<PreemptionReason>* consumed, Sending* s) {
    UploadEngine& e = m_engine;
    const QString itemId = item.id();
    const ChunkTransfer::BoundaryCheck boundary = [this, itemId, consumed, s]() {
        return atBoundary(itemId, consumed, s);
    };
    // Once the run has gone on to the next file, the views show that one.
    const ChunkTransfer::ProgressSink publish = [&e, s](const UploadProgressState& state) {
        if (!s->detached || e.m_currentUploadingItemId == s->itemId)
            e.m_progress.publish(state);
    };
    const ChunkTransfer::FinalBytes finalBytes = [this, s](qint64 remaining, double bytesPerSecond) {
        if (s->lastBytesGoing || double(remaining) > bytesPerSecond * nextFileLeadSeconds)
            return;
        s->lastBytesGoing = true;
        m_changed.fire();
    };
    const RunPosition at = m_at;
    const std::function<QCoro::Task<SingleFileUploadOutcome>(QString)> upload = [&](QString token) {
        return e.m_transfer.uploadSingleFile(item, fingerprint, folderId, token, at.fileIndex, at.totalFiles,
                                             at.processedBytes, at.grandTotal, boundary, publish, finalBytes);
    };
    co_return co_await e.withToken(upload);
}

void UploadRun::countUploaded(const ScannedMediaItem& item, bool bytesCounted) {
    m_engine.finishItem(item.id());
    if (!bytesCounted)
        m_at.processedBytes += item.sizeBytes;
    m_result.totalBytesUploaded += item.sizeBytes;
    m_result.uploadedCount += 1;
    m_engine.m_runTotals = m_result;
    m_engine.addCompleted(item.id());
}

void UploadRun::countSkipped(const ScannedMediaItem& item) {
    UploadEngine& e = m_engine;
    e.finishItem(item.id());
    // A session of this file left by an earlier run has nothing more to do.
    if (e.m_runSessions.contains(item.id()))
        e.m_runSessions.dropOnceRecorded(item.id());
    m_result.skippedCount += 1;
    e.m_runTotals = m_result;
    m_at.processedBytes += item.sizeBytes;
    e.addCompleted(item.id());
    emit e.itemSkipped(item.id(), item.filename);
    emit e.itemCompleted(item.id(), item.filename, item.sizeBytes);
    UploadNotificationCenter::shared()->postSingleFileCompleted(item.id(), item.filename, item.sizeBytes);
    e.m_progress.foundInDrive(item.filename, m_at, e.m_transfer.currentSpeedBytesPerSec());
}

void UploadRun::failItem(const ScannedMediaItem& item, const QString& reason, bool bytesCounted) {
    m_engine.finishItem(item.id());
    if (!bytesCounted)
        m_at.processedBytes += item.sizeBytes;
    m_result.failedItems.append({item.id(), item.filename, reason});
    m_engine.m_runTotals = m_result;
    emit m_engine.itemFailed(item.id(), item.filename, reason);
}

void UploadRun::record(const ScannedMediaItem& item, const QString& fingerprint, const QString& cloudFileId,
                       const QString& cloudPath, const std::optional<QString>& md5Checksum) {
    if (!m_engine.m_ledger)
        return;
    m_engine.m_ledger->recordUpload(
        fingerprint, item.filename, item.sizeBytes, cloudFileId, cloudPath, md5Checksum,
        item.modificationDate.isValid() ? std::optional<QDateTime>(item.modificationDate) : std::nullopt, m_accountId);
}
