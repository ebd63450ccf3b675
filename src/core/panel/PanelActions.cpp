// The panel's actions: sync, row actions, deletion, verification, quit. The state and rows are in PanelModel.cpp.
#include "panel/PanelModel.h"

#include "account/AuthManager.h"
#include "media/DeviceDetector.h"
#include "panel/PanelTexts.h"
#include "platform/DesktopNotifier.h"
#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"
#include "upload/UploadEngine.h"

#include <QPointer>

// ---- syncing ----

void PanelModel::announceSignInNeeded() {
    // Once per process and expiry, however many panels are open.
    static bool announced = false;
    // The flag is static and so shared by every PanelModel in the process. Clearing it whenever
    // sign-in is not needed lets the next expiry be announced once more.
    if (!m_authManager->needsSignIn()) {
        announced = false;
        return;
    }
    if (announced)
        return;
    announced = true;
    m_notifier->sendNotification(m_loc->signInExpiredNoticeTitle(), m_loc->signInExpiredDetail());
}

void PanelModel::startSyncSelectedItems() {
    // No run can start without an account, so the preferences open instead.
    if (!m_authManager->isAuthenticated()) {
        openPreferences();
        return;
    }
    QList<ScannedMediaItem> items = selectedItems();
    // With nothing selected or an upload already going, nothing happens.
    if (items.isEmpty() || isUploading())
        return;
    // Old delete notices and run messages are cleared first, so the panel shows only this run's
    // outcome.
    setDeleteErrorNotice({});
    setMessages(std::nullopt, std::nullopt);
    runSync(std::move(items));
}

void PanelModel::removeFromQueue(const QString& itemId) {
    // An item left paused by an ended run is only forgotten here and unselected; refresh redraws
    // its row.
    if (m_leftPaused.remove(itemId)) {
        m_session->setSelected(itemId, false);
        refresh();
        return;
    }
    // The item being uploaded cannot be removed this way; only a waiting item of the current run
    // is cancelled.
    if (!isInUploadRun(itemId) || uploadEngine().currentUploadingItemId() == itemId)
        return;
    uploadEngine().cancelSingleItem(itemId);
    m_session->setSelected(itemId, false);
}

QCoro::Task<> PanelModel::runSync(QList<ScannedMediaItem> items) {
    // The coroutine may outlive the panel, so every resumption checks self before touching
    // members.
    QPointer<PanelModel> self(this);
    // A new run takes over whatever earlier runs left paused, so those marks are dropped before it
    // starts.
    if (!m_leftPaused.isEmpty()) {
        m_leftPaused.clear();
        refresh();
    }
    // The cards are taken before the items are moved into the session.
    const QStringList cards = cardsOf(items);
    QCoro::Task<UploadRunOutcome> run = m_session->sync(std::move(items));
    const UploadRunOutcome outcome = co_await run;
    if (!self)
        co_return;
    // What the run put into Drive, or what filled it meanwhile, changes the room left.
    if (m_appeared)
        refreshDriveSpace();
    // A sync changes what Drive holds: earlier verdicts no longer tell.
    m_cardChecks.removeIf([](const auto& check) { return !check.value().running; });
    refresh();
    // After confirmQuit the panel only reports the end and asks to quit: no messages, rescans or
    // verdicts follow.
    if (m_quitAfterRun) {
        Q_EMIT syncFinished();
        Q_EMIT quitRequested();
        co_return;
    }
    // When the run ended for lack of space without a result, the free space it measured is shown.
    if (outcome.stop == UploadRunOutcome::Stop::notEnoughSpace && !outcome.result)
        setDriveFreeBytes(outcome.driveFreeBytes);
    // Items paused when the run ended are remembered, so their rows keep offering resume, which
    // performRowAction turns into a run of their own.
    if (outcome.result && !outcome.result->pausedItemIds.isEmpty()) {
        m_leftPaused = QSet<QString>(outcome.result->pausedItemIds.cbegin(), outcome.result->pausedItemIds.cend());
        refresh();
    }
    const PanelTexts::RunEnd end = PanelTexts::runEnd(*m_loc, outcome, m_authManager->needsSignIn());
    setMessages(end.error, end.success);
    // A run that went through ends with the cards' verdicts, which carry its summary.
    const bool verdictFollows = outcome.result.has_value();
    // The run's own notification goes out only when no verdict notice follows; otherwise its
    // summary travels as the verdict notice's body.
    if (!end.noticeTitle.isEmpty() && !verdictFollows)
        m_notifier->sendNotification(end.noticeTitle, end.noticeBody);
    // Awaited before the verdicts, which need the cards' scan results.
    if (end.rescan) {
        co_await scanAllConnectedVolumes();
        if (!self)
            co_return;
    }
    if (verdictFollows) {
        co_await announceVerdicts(cards, end.noticeBody);
        if (!self)
            co_return;
    }
    // syncFinished also starts the next queued automatic run, so it is emitted only after the
    // verdicts.
    Q_EMIT syncFinished();
}

void PanelModel::performRowAction(const QString& itemId) {
    const int index = m_checklist->indexOf(itemId);
    if (index < 0)
        return;
    const ScannedMediaItem item = m_checklist->rows()[index].item;
    UploadEngine& engine = uploadEngine();
    // The action is recomputed from the current state rather than read from the stored row, so a
    // row drawn earlier cannot trigger an action that no longer applies.
    switch (rowFor(item).action) {
    case RowAction::pauseCurrent:
        engine.pauseCurrentItemAndProceedNext();
        break;
    case RowAction::resumeItem:
        if (!isUploading() && m_leftPaused.contains(itemId)) {
            // Paused when its run ended: a run of its own picks it up where its session stopped.
            setDeleteErrorNotice({});
            setMessages(std::nullopt, std::nullopt);
            runSync({item});
            break;
        }
        // The current item, paused along with the whole engine, resumes the engine; any other
        // paused item is resumed by its id.
        if (engine.currentUploadingItemId() == itemId && engine.isPaused()) {
            engine.resume();
            break;
        }
        engine.resumeItem(itemId);
        break;
    case RowAction::prioritize:
        engine.prioritize(itemId, true);
        break;
    case RowAction::requestDelete:
        // A file still in the run is not offered for deletion.
        if (isInUploadRun(itemId))
            break;
        setDeleteErrorNotice({});
        m_deletionPrompt->requestDelete(item);
        break;
    case RowAction::none:
        break;
    }
}

void PanelModel::cancelUpload() {
    m_session->cancel();
}
void PanelModel::pauseUpload() {
    uploadEngine().pause();
}
void PanelModel::resumeUpload() {
    uploadEngine().resume();
}

// ---- deleting ----

void PanelModel::requestCleanSelected() {
    const QList<ScannedMediaItem> items = selectedDeletableItems();
    if (items.isEmpty())
        return;
    setDeleteErrorNotice({});
    m_deletionPrompt->requestBatchDelete(items);
}

void PanelModel::requestCleanAllSynced() {
    // Offered only when nothing deletable is selected and no upload runs; synced items still in
    // the run are left out.
    if (!selectedDeletableItems().isEmpty() || isUploading())
        return;
    QList<ScannedMediaItem> items = allUploadedItems();
    items.removeIf([this](const ScannedMediaItem& item) { return isInUploadRun(item.id()); });
    if (items.isEmpty())
        return;
    setDeleteErrorNotice({});
    m_deletionPrompt->requestBatchDelete(items);
}

// A run may have taken an item between the request and the confirmation: its file stays until it leaves the run.
QList<ScannedMediaItem> PanelModel::withoutItemsInUploadRun(QList<ScannedMediaItem> items) {
    // The notice counts the dropped items: five requested with two in the run gives a notice for
    // 2.
    const qsizetype requested = items.size();
    items.removeIf([this](const ScannedMediaItem& item) { return isInUploadRun(item.id()); });
    if (items.size() < requested)
        setDeleteErrorNotice(m_loc->deleteSkippedInUploadQueue(int(requested - items.size())));
    return items;
}

void PanelModel::confirmSingleDelete() {
    const auto item = m_deletionPrompt->itemToDelete();
    // The dialog closes even when nothing is waiting.
    m_deletionPrompt->setShowSingleDeleteConfirm(false);
    if (!item)
        return;
    const QList<ScannedMediaItem> items = withoutItemsInUploadRun({*item});
    if (!items.isEmpty())
        executeSingleDelete(items.first());
}

void PanelModel::confirmBatchDelete() {
    // Filtered before the dialog closes; an empty result deletes nothing but still closes it.
    const QList<ScannedMediaItem> items = withoutItemsInUploadRun(m_deletionPrompt->itemsToBatchDelete());
    m_deletionPrompt->setShowBatchDeleteConfirm(false);
    if (!items.isEmpty())
        executeBatchDelete(items);
}

QCoro::Task<> PanelModel::executeSingleDelete(ScannedMediaItem item) {
    const QString id = item.id();
    QPointer<PanelModel> self(this);
    // The success callback may run after the panel is gone, so it holds a QPointer and checks it.
    std::function<void(qint64)> onSuccess = [self, id](qint64 freed) {
        if (!self)
            return;
        self->handleItemsDeleted({id}, freed);
    };
    CardCleaner& cleaner = m_session->cleaner();
    QCoro::Task<> deletion = cleaner.executeSingleDelete(std::move(item), std::move(onSuccess));
    co_await deletion;
    if (!self)
        co_return;
    // Read right after this deletion completes, so the cleaner's last report describes it.
    const CardCleaner::Report& report = cleaner.lastReport();
    if (!report.kept.isEmpty()) {
        addKeptNotice(report.kept);
        m_session->takeRefusals(report.kept);
    }
    if (!report.failed.isEmpty())
        setDeleteErrorNotice(PanelTexts::deleteFailureNotice(report, true));
    // The item is cleared only after the deletion finished, so the view keeps it while the
    // deletion runs.
    m_deletionPrompt->clearSingle();
}

QCoro::Task<> PanelModel::executeBatchDelete(QList<ScannedMediaItem> items) {
    QPointer<PanelModel> self(this);
    QCoro::Task<CardCleaner::Report> deletion = m_session->clean(std::move(items));
    const CardCleaner::Report report = co_await deletion;
    if (!self)
        co_return;
    if (!report.kept.isEmpty())
        addKeptNotice(report.kept);
    if (!report.failed.isEmpty())
        setDeleteErrorNotice(PanelTexts::deleteFailureNotice(report, false));
    m_deletionPrompt->clearBatch();
    // Keeps the current upload error and replaces the success message with the space freed.
    setMessages(m_uploadErrorMessage, m_loc->freedSpaceToast(formattedBytes(report.freedBytes)));
}

void PanelModel::handleItemsDeleted(const QSet<QString>& itemIds, qint64 freedBytes) {
    m_session->takeDeletion(itemIds);
    setMessages(m_uploadErrorMessage, m_loc->freedSpaceToast(formattedBytes(freedBytes)));
}

void PanelModel::addKeptNotice(const QList<CardCleaner::Kept>& kept) {
    // The deleted count comes from the cleaner's last report, so this has to follow the deletion
    // the kept files belong to.
    const QString notice = PanelTexts::keptNotice(*m_loc, kept, int(m_session->cleaner().lastReport().deleted.size()));
    // Appended on a new line to a notice already shown, such as one skipping items in the run.
    setDeleteErrorNotice(m_deleteErrorNotice.isEmpty() ? notice : m_deleteErrorNotice + QLatin1Char('\n') + notice);
}

// ---- verifying ----

void PanelModel::verifyCard(const QString& cardId) {
    // Only one verification runs at a time, across all cards.
    for (const CardCheck& check : std::as_const(m_cardChecks)) {
        if (check.running)
            return;
    }
    if (!volumeScanResults().contains(cardId))
        return;
    if (!m_authManager->isAuthenticated()) {
        openPreferences();
        return;
    }
    // operator[] creates the entry when the card has none.
    CardCheck& check = m_cardChecks[cardId];
    check.running = true;
    check.progress = 0;
    // The contents snapshot lets dropStaleVerdicts see when the card's files change.
    check.contents = contentsOf(cardId);
    publish();
    // Started without awaiting; runVerification publishes the verdict when it is done.
    runVerification(cardId);
}

QCoro::Task<> PanelModel::runVerification(QString cardId) {
    QPointer<PanelModel> self(this);
    QCoro::Task<VolumeVerdict> checking = m_session->verify(cardId);
    const VolumeVerdict verdict = co_await checking;
    if (!self)
        co_return;
    // Looked up again after the await, since insertions into the hash meanwhile may have moved the
    // entry.
    CardCheck& check = m_cardChecks[cardId];
    check.running = false;
    check.progress = 1;
    check.verdict = std::make_shared<VolumeVerdict>(verdict);
    publish();
}

QString PanelModel::contentsOf(const QString& cardId) const {
    const auto result = volumeScanResults().constFind(cardId);
    if (result == volumeScanResults().cend())
        return {};
    QStringList entries;
    entries.reserve(result->items.size());
    // Each entry is the id, size and modification time in milliseconds, separated by tabs; sorting
    // makes the string independent of scan order, so equal strings mean the same files.
    for (const ScannedMediaItem& item : result->items)
        entries.append(item.id() + QLatin1Char('\t') + QString::number(item.sizeBytes) + QLatin1Char('\t') +
                       QString::number(item.modificationDate.toMSecsSinceEpoch()));
    entries.sort();
    return entries.join(QLatin1Char('\n'));
}

void PanelModel::dropStaleVerdicts() {
    // A verdict speaks of the files it checked: once the card's files changed (deleted, new, pulled and put back)
    // it says nothing any more.
    QSet<QString> connected;
    for (const ConnectedDevice& device : m_session->detector().connectedDevices())
        connected.insert(device.id());
    // Running checks are kept. A finished one goes when its card is disconnected or unscanned, or
    // when its contents differ from those recorded when the check began.
    m_cardChecks.removeIf([&](const auto& check) {
        return !check.value().running &&
               (!connected.contains(check.key()) || !volumeScanResults().contains(check.key()) ||
                contentsOf(check.key()) != check.value().contents);
    });
}

std::optional<VolumeVerdict> PanelModel::cardVerdict(const QString& cardId) const {
    // value() gives a default CardCheck for an unknown card, one with no verdict.
    const CardCheck check = m_cardChecks.value(cardId);
    return check.verdict ? std::optional<VolumeVerdict>(*check.verdict) : std::nullopt;
}

QString PanelModel::verifyTextOf(const QString& cardId) const {
    const CardCheck check = m_cardChecks.value(cardId);
    // progress runs from 0 to 1 and is shown as a percentage, so 0.42 gives 42.
    if (check.running)
        return m_loc->verifyProgress(int(check.progress * 100));
    if (!check.verdict)
        return {};
    const VolumeVerdict& verdict = *check.verdict;
    if (verdict.cardRemoved)
        return m_loc->verifyCardRemoved();
    if (!verdict.error.isEmpty())
        return m_loc->verifyFailed(verdict.error);
    if (verdict.safeToFormat())
        return m_loc->verifySafeToFormat(int(verdict.verified.size()));
    // Order matters: a removed card, an error and a safe verdict come before the counts. Uncovered
    // files are reported only when nothing is missing from Drive, then unverified junk; otherwise
    // the missing count.
    if (verdict.notInDriveCount() == 0 && !verdict.notCovered.isEmpty()) {
        qint64 bytes = 0;
        for (const UncoveredFile& file : verdict.notCovered)
            bytes += file.sizeBytes;
        return m_loc->verifyNotCovered(int(verdict.notCovered.size()), formattedBytes(bytes));
    }
    if (verdict.notInDriveCount() == 0 && !verdict.unverifiedJunk.isEmpty())
        return m_loc->verifyJunkNotInDrive(int(verdict.verified.size()), int(verdict.unverifiedJunk.size()),
                                           formattedBytes(verdict.unverifiedJunkBytes()));
    return m_loc->verifyNotInDrive(verdict.notInDriveCount());
}

// ---- the application ----

void PanelModel::openPreferences() {
    Q_EMIT preferencesRequested();
}

void PanelModel::requestQuit() {
    // Without a running sync, quitting is immediate; with one, the user is asked first.
    if (!isSyncRunning()) {
        Q_EMIT quitRequested();
        return;
    }
    setShowQuitConfirm(true);
}

void PanelModel::confirmQuit() {
    setShowQuitConfirm(false);
    // The run may have ended while the dialog was open.
    if (!isSyncRunning()) {
        Q_EMIT quitRequested();
        return;
    }
    // The run ends at its next chunk boundary and keeps its session for the next sync; runSync then quits.
    m_quitAfterRun = true;
    m_session->cancel();
}

void PanelModel::setShowQuitConfirm(bool show) {
    if (show == m_showQuitConfirm)
        return;
    m_showQuitConfirm = show;
    Q_EMIT showQuitConfirmChanged();
}

QString PanelModel::formattedBytes(qint64 bytes) const {
    return AppFormatters::formattedBytes(bytes);
}
QString PanelModel::formattedSpeed(double bytesPerSecond) const {
    return AppFormatters::formattedSpeed(bytesPerSecond);
}
QString PanelModel::formattedETA(const QVariant& seconds) const {
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    // A null or non-numeric variant means no estimate.
    return AppFormatters::formattedETA(seconds.isNull() || !ok ? std::nullopt : std::optional<double>(value));
}

void PanelModel::setMessages(std::optional<QString> error, std::optional<QString> success) {
    m_uploadErrorMessage = std::move(error);
    m_uploadSuccessMessage = std::move(success);
    // Every message change is published at once.
    publish();
}

void PanelModel::setDeleteErrorNotice(QString notice) {
    m_deleteErrorNotice = std::move(notice);
    publish();
}
