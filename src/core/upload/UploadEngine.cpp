/*
 * Drives one upload run at a time. uploadItems() resets the queue and the published sets and lets
 * UploadRun work through the items. Whether the run ends well or not, it then flushes the ledger,
 * drops the run's recorded sessions and releases the locks before clean-up, and rethrows any
 * failure last. Queue control calls only set flags, fire wake signals and post preemption
 * requests; the run acts on them in pausePoint(), atChunkBoundary() and retryWait(). The setters
 * emit only on a real change, and one retry policy built here is shared by every Drive component.
 */
#include "upload/UploadEngine.h"

#include "account/AuthError.h"
#include "common/NetworkError.h"
#include "drive/DriveAbout.h"
#include "ledger/Ledger.h"
#include "upload/SleepAssertionManager.h"
#include "upload/UploadError.h"
#include "upload/UploadNotificationCenter.h"

#include <exception>

// m_clock is copied before clock is moved into m_transfer: members are built in declaration order,
// and m_clock is declared first.
UploadEngine::UploadEngine(Ledger* ledger, UploadAccount account, TransferClock clock, QObject* parent)
    : QObject(parent), m_ledger(ledger), m_account(std::move(account)), m_folders(m_drive), m_lookup(m_drive),
      m_sessions(m_drive), m_clock(clock), m_transfer(m_drive, m_sessions, std::move(clock)),
      m_progress([this] { emit currentProgressChanged(); }),
      m_reconciler(m_lookup, m_account, m_token, m_progress,
                   {[this] { throwIfCancelled(); }, [this] { return pausePoint(); }}),
      m_runSessions(m_sessions, ledger) {
    // Built here as well, so requests made before any run already use the engine's waits.
    applyRetryPolicy();
    // A request in flight stops at once for these; the boundary check then decides what follows.
    m_transfer.setInterruptQuery(
        [this](const QString& itemId) { return m_isCancelled || m_isPaused || m_queue.hasPreemption(itemId); });
    m_transfer.setSpeedLimitQuery([this] {
        // The override comes first, then the account's preference, else unlimited; 2.5 MB/s
        // becomes 2,500,000 bytes per second, and 0.0000001 becomes 1 instead of 0.
        const double mbps = m_speedLimitOverride                ? *m_speedLimitOverride
                            : m_account.getUploadSpeedLimitMBps ? m_account.getUploadSpeedLimitMBps()
                                                                : 0.0;
        // A positive limit never rounds down to "none".
        return mbps > 0 ? std::max<qint64>(qint64(mbps * 1e6), 1) : qint64(0);
    });
}

UploadEngine::~UploadEngine() {
    // An engine destroyed in the middle of a run still posts idle, as cleanUp() would have done.
    SleepAssertionManager::shared().deactivate(this);
    if (m_isUploading)
        UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::idle);
}

void UploadEngine::applyRetryPolicy() {
    // A fresh policy each time, so the outage budget reads the account's current setting: -1
    // minutes counts as 0, and 2.5 minutes as 150 seconds.
    RetryPolicy retry([this](double seconds) { return retryWait(seconds); }, {}, m_clock.jitter);
    if (m_account.getOutageWaitMinutes)
        retry.setOutageBudget([this] { return std::max(m_account.getOutageWaitMinutes(), 0.0) * 60; });
    // An outage wait publishes its deadline through isWaitingForDrive and retryInSeconds;
    // retryWait() clears it.
    retry.setOutageObserver([this](double seconds) { setWaitDeadline(m_clock.now() + seconds); });
    m_retryPolicy = retry;
    m_folders.setRetryPolicy(retry);
    m_lookup.setRetryPolicy(retry);
    m_sessions.setRetryPolicy(retry);
    m_transfer.setRetryPolicy(retry);
}

QCoro::Task<QString> UploadEngine::validToken() {
    // Only transient AuthErrors and network errors are retried, with the policy's outage waits;
    // any other error, or an exhausted budget, is rethrown.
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
    const std::optional<DriveAbout> about = co_await m_account.lookupOrNothing(m_token, ask);
    throwIfCancelled();
    if (!about || !about->storageLimit)
        co_return;
    // Usage above the limit gives 0 free rather than a negative value: with limit 100 and usage
    // 120, any positive need stops the run.
    const qint64 free = std::max<qint64>(*about->storageLimit - about->storageUsage, 0);
    if (neededBytes > free)
        throw UploadError::notEnoughSpace(free, neededBytes);
}

int UploadEngine::retryInSeconds() const {
    // Rounded up: 0.2 s left reads as 1, and a deadline already passed reads as 0.
    return m_waitDeadline ? int(std::ceil(std::max(*m_waitDeadline - m_clock.now(), 0.0))) : 0;
}

void UploadEngine::setWaitDeadline(std::optional<double> deadline) {
    if (m_waitDeadline == deadline)
        return;
    m_waitDeadline = deadline;
    emit waitingForDriveChanged();
}

// MARK: run

QCoro::Task<UploadResult> UploadEngine::uploadItems(QList<ScannedMediaItem> items, ProgressCallback onProgress) {
    // Returns before waiting for a running run or touching any state.
    if (items.isEmpty())
        co_return UploadResult{};
    {
        // The same item twice: the later copies are dropped.
        QSet<QString> seen;
        // The first occurrence wins: ids a, b, a become a, b, even if the later copy's fields
        // differ.
        items.removeIf([&seen](const ScannedMediaItem& item) {
            const bool repeated = seen.contains(item.id());
            seen.insert(item.id());
            return repeated;
        });
    }
    // A cancelled run may still be finishing its chunk; it owns the queue and flags until its clean-up.
    while (m_runInProgress)
        co_await m_runEnded.wait();
    // The while re-checks the flag, so a second caller woken by the same m_runEnded waits again
    // instead of starting alongside.
    m_runInProgress = true;

    // A new run clears the previous cancel and pause before any check reads them.
    m_isCancelled = false;
    setPaused(false);
    setUploading(true);
    m_queue.reset(items);
    publishQueue();
    setCurrentUploadingItemId(std::nullopt);
    clearItemSet(m_completedItemIds, &UploadEngine::completedItemIdsChanged);
    clearItemSet(m_deferredItemIds, &UploadEngine::deferredItemIdsChanged);
    m_runTotals = {};
    m_failedItem.reset();
    // Rebuilt for every run, so a changed outage-wait setting applies to it.
    applyRetryPolicy();

    UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::uploading);
    SleepAssertionManager::shared().activate(this, sleepAssertionReason);

    const qint64 grandTotal = totalSizeBytes(items);
    m_progress.reset();
    m_progress.setCallback(std::move(onProgress));
    m_progress.starting(items.first().filename, RunPosition{1, int(items.size()), 0, grandTotal});

    std::exception_ptr failure;
    UploadResult result;
    try {
        UploadRun run(*this, int(items.size()), grandTotal);
        result = co_await run.run();
    } catch (...) {
        failure = std::current_exception();
        // The file the run was on when it failed, for the run's report.
        if (m_currentUploadingItemId)
            m_failedItem = m_queue.knownItem(*m_currentUploadingItemId);
    }
    m_locks.endFolderTurn();
    m_progress.setCallback({});
    // Records made during the run reach the disk before the run reports its end; then the traces they replace go.
    if (m_ledger)
        co_await m_ledger->flush();
    co_await m_runSessions.dropRecorded();
    m_runSessions.clear();
    co_await m_locks.releaseAll();
    cleanUp(failure != nullptr);
    // Cleared only after clean-up, so a waiting uploadItems() cannot start on half-reset state;
    // the fire wakes it.
    m_runInProgress = false;
    m_runEnded.fire();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<QString> UploadEngine::accountIdForRecords() {
    // Without a getter, this run's records carry an empty id.
    if (!m_account.getAccountId)
        co_return QString();
    try {
        const QString id = co_await m_account.getAccountId();
        // The ledger learns the id before it is returned, so the run's records carry it.
        if (m_ledger)
            m_ledger->setAccountId(id);
        co_return id;
    } catch (const TidemarkError&) {
        // Records without an account count for every account, as those of older versions do; the run goes on.
    }
    co_return QString();
}

QCoro::Task<void> UploadEngine::pausePoint() {
    // Checked before and after the wait: cancel() fires m_pauseWake, the loop exits, and the
    // second check throws.
    throwIfCancelled();
    while (m_isPaused && !m_isCancelled)
        co_await m_pauseWake.wait();
    throwIfCancelled();
}

QCoro::Task<bool> UploadEngine::atChunkBoundary(QString itemId, std::optional<PreemptionReason>* consumed) {
    // Returns true with the reason when this item has a pending stop request, false to keep
    // sending. While paused, it waits once for m_pauseWake, which only resume() and cancel() fire,
    // and then re-checks the cancel and the request but not the pause.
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
    // Outside a run the flags belong to no one.
    if (!m_runInProgress) {
        // Outside a run, nothing cuts the wait short or holds it for a pause, and it throws no
        // cancel.
        co_await m_clock.sleep(seconds, nullptr);
        setWaitDeadline(std::nullopt);
        co_return;
    }
    // A pause or cancel already set skips the timer, so a retry that comes up while paused waits
    // for the resume instead.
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
    // A request still pending for the item is discarded here, so a later item with the same id
    // cannot take it.
    const std::optional<PreemptionReason> unused = m_queue.dropPreemption(itemId);
    // A pause that never took hold does not leave the item marked paused.
    if (unused && unused->kind() == PreemptionReason::Kind::pauseCurrent)
        setItemPaused(itemId, false);
}

void UploadEngine::cleanUp(bool endedWithError) {
    // The queue and the paused set are cleared here; completed and deferred items stay visible
    // until the next run clears them.
    SleepAssertionManager::shared().deactivate(this);
    setWaitDeadline(std::nullopt);
    setUploading(false);
    setPaused(false);
    setCurrentUploadingItemId(std::nullopt);
    m_queue.clear();
    publishQueue();
    clearItemSet(m_pausedItemIds, &UploadEngine::pausedItemIdsChanged);
    // A cancelled run that still finished its last file returns its result, but the cancel made it idle.
    if (endedWithError || m_isCancelled)
        UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::idle);
}

// MARK: queue control

void UploadEngine::pause() {
    // Does nothing outside a run or when already paused, so the paused state is posted once per
    // pause.
    if (!m_isUploading || m_isPaused)
        return;
    setPaused(true);
    // Sleep is allowed while paused; resume() takes the assertion again.
    SleepAssertionManager::shared().deactivate(this);
    UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::paused);
    // Cuts a retry wait short, so retryWait() moves on to its pause hold.
    m_waitInterrupt.fire();
}

void UploadEngine::resume() {
    if (!m_isUploading || !m_isPaused)
        return;
    setPaused(false);
    SleepAssertionManager::shared().activate(this, sleepAssertionReason);
    UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::uploading);
    // Wakes whatever waits in pausePoint(), atChunkBoundary() or retryWait().
    m_pauseWake.fire();
}

// Not guarded by m_isUploading. The run itself ends only when it reaches a check; until then
// m_runInProgress keeps a new run waiting, and that run then clears m_isCancelled.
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
    clearItemSet(m_pausedItemIds, &UploadEngine::pausedItemIdsChanged);
    UploadNotificationCenter::shared()->postLifecycleState(this, UploadNotificationCenter::idle);
}

void UploadEngine::prioritize(const QString& itemId, bool immediate) {
    // An item that is not in the queue is ignored, and nothing is published.
    if (!m_queue.moveToFront(itemId))
        return;
    publishQueue();
    // The current item stops at its next boundary so the moved item goes next. A paused run is
    // resumed because it sits waiting on m_pauseWake and would not look at the request otherwise.
    if (immediate && m_currentUploadingItemId) {
        m_queue.requestPreemption(*m_currentUploadingItemId, PreemptionReason::jumpQueue(itemId));
        if (m_isPaused)
            resume();
    }
}

void UploadEngine::pauseCurrentItemAndProceedNext() {
    if (!m_currentUploadingItemId)
        return;
    // The item shows as paused at once, before the request takes hold; finishItem() unmarks it if
    // the item ends first.
    setItemPaused(*m_currentUploadingItemId, true);
    m_queue.requestPreemption(*m_currentUploadingItemId, PreemptionReason::pauseCurrent());
    if (m_isPaused)
        resume();
}

void UploadEngine::resumeItem(const QString& itemId) {
    setItemPaused(itemId, false);
    // Only items the queue knows can be put back; any other item just loses its paused mark.
    const std::optional<ScannedMediaItem> item = m_queue.knownItem(itemId);
    if (!item)
        return;
    if (m_currentUploadingItemId == itemId) {
        // Still in progress: its pause has not taken hold yet, so withdrawing it is enough.
        m_queue.dropPreemption(itemId);
        return;
    }
    // Put at the front, and the current item is asked to yield, so the resumed item is sent next.
    m_queue.putFront(*item);
    publishQueue();
    if (m_currentUploadingItemId) {
        m_queue.requestPreemption(*m_currentUploadingItemId, PreemptionReason::jumpQueue(itemId));
        if (m_isPaused)
            resume();
    }
}

void UploadEngine::cancelSingleItem(const QString& itemId) {
    setItemPaused(itemId, false);
    if (m_currentUploadingItemId == itemId) {
        // The current item is skipped at its next boundary; any other item simply leaves the
        // queue.
        m_queue.requestPreemption(itemId, PreemptionReason::skipCurrent());
        if (m_isPaused)
            resume();
        return;
    }
    m_queue.removeAll(itemId);
    publishQueue();
}

// MARK: publishing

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
    // Compares the queue's version counter, so several changes between two calls emit one signal.
    if (m_queue.version() == m_publishedQueueVersion)
        return;
    m_publishedQueueVersion = m_queue.version();
    emit queuedItemIdsChanged();
}

void UploadEngine::setItemPaused(const QString& itemId, bool paused) {
    if (m_pausedItemIds.contains(itemId) == paused)
        return;
    if (paused)
        m_pausedItemIds.insert(itemId);
    else
        m_pausedItemIds.remove(itemId);
    emit pausedItemIdsChanged();
}

void UploadEngine::clearItemSet(QSet<QString>& set, void (UploadEngine::*changed)()) {
    if (set.isEmpty())
        return;
    set.clear();
    // Emits whichever change signal the caller passed with the set.
    emit(this->*changed)();
}

void UploadEngine::addCompleted(const QString& itemId) {
    if (m_completedItemIds.contains(itemId))
        return;
    m_completedItemIds.insert(itemId);
    emit completedItemIdsChanged();
}

void UploadEngine::addDeferred(const QString& itemId) {
    if (m_deferredItemIds.contains(itemId))
        return;
    m_deferredItemIds.insert(itemId);
    emit deferredItemIdsChanged();
}
