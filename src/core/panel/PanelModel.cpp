#include "panel/PanelModel.h"

#include "account/AuthManager.h"
#include "drive/DriveAbout.h"
#include "ledger/Ledger.h"
#include "media/DeviceDetector.h"
#include "platform/DesktopNotifier.h"
#include "session/MediaDeletionHelper.h"
#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"
#include "upload/MediaVerifier.h"
#include "upload/UploadEngine.h"
#include "upload/UploadNotificationCenter.h"
#include "upload/UploadRunOutcome.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLoggingCategory>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <limits>

// What each scan found, for people and scripts checking a running app: QT_LOGGING_RULES="tidemark.panel.info=true".
Q_LOGGING_CATEGORY(lcPanel, "tidemark.panel", QtWarningMsg)

namespace {

constexpr qint64 bytesPerMB = 1048576;

} // namespace

PanelModel::PanelModel(QObject* parent) : PanelModel(Services{}, parent) {}

PanelModel::PanelModel(Services services, QObject* parent)
    : QObject(parent),
      m_detector(services.detector ? std::move(services.detector) : std::make_unique<DeviceDetector>()),
      m_authManager(services.authManager ? services.authManager : &AuthManager::shared()),
      m_loc(services.loc ? services.loc : &LocalizationManager::shared()),
      m_notifier(services.notifier ? services.notifier : &DesktopNotifier::shared()),
      m_ledger(std::make_unique<Ledger>(services.ledgerFilePath.isEmpty() ? Ledger::defaultFilePath()
                                                                          : services.ledgerFilePath)),
      m_uploadEngine(std::make_unique<UploadEngine>(m_ledger.get(), services.uploadAccount)),
      m_deletionHelper(std::make_unique<MediaDeletionHelper>()), m_checklist(new MediaChecklistModel(*m_loc, this)) {
    connect(m_detector.get(), &DeviceDetector::connectedDevicesChanged, this, [this] {
        refresh();
        rescanLater();
    });

    UploadEngine* engine = m_uploadEngine.get();
    for (auto signal : {&UploadEngine::isUploadingChanged, &UploadEngine::isPausedChanged,
                        &UploadEngine::currentUploadingItemIdChanged, &UploadEngine::queuedItemIdsChanged,
                        &UploadEngine::pausedItemIdsChanged, &UploadEngine::completedItemIdsChanged,
                        &UploadEngine::currentProgressChanged})
        connect(engine, signal, this, &PanelModel::refresh);
    connect(UploadNotificationCenter::shared(), &UploadNotificationCenter::singleFileCompleted, this,
            [this](const QString& itemId, const QString&, qint64) { handleSingleFileCompleted(itemId); });
    // A file synced by a CLI or another panel shows as synced here without a rescan.
    connect(m_ledger.get(), &Ledger::entriesChanged, this, &PanelModel::takeInLedgerRecords);

    connect(m_authManager, &AuthManager::isAuthenticatedChanged, this, &PanelModel::refresh);
    connect(m_authManager, &AuthManager::needsSignInChanged, this, &PanelModel::announceSignInNeeded);
    connect(engine, &UploadEngine::waitingForDriveChanged, this, &PanelModel::checklistChanged);
    // Records of another account stop counting as synced here: the badges and the preselection follow at once.
    m_ledger->setAccountId(m_authManager->accountId());
    connect(m_authManager, &AuthManager::accountIdChanged, this, [this] {
        m_ledger->setAccountId(m_authManager->accountId());
        rescanLater();
    });
    connect(&m_authManager->settings(), &SyncSettings::settingsChanged, this, &PanelModel::settingsChanged);
    connect(m_loc, &LocalizationManager::currentLanguageChanged, this, &PanelModel::refresh);
    connect(m_loc, &LocalizationManager::currentLanguageChanged, this, &PanelModel::deletionRequestChanged);

    m_account = services.uploadAccount ? *services.uploadAccount : UploadAccount::fromAuthManager(*m_authManager);
    connect(m_authManager, &AuthManager::isAuthenticatedChanged, this, [this] {
        if (m_appeared && m_authManager->isAuthenticated() && !m_driveFreeBytes)
            refreshDriveSpace();
    });
    m_verifier =
        std::make_unique<MediaVerifier>(m_ledger.get(), m_account, services.checkRetryPolicy.value_or(RetryPolicy()));
    connect(m_verifier.get(), &MediaVerifier::progress, this, [this](qint64 hashed, qint64 total) {
        for (CardCheck& check : m_cardChecks) {
            if (check.running)
                check.progress = total > 0 ? std::clamp(double(hashed) / double(total), 0.0, 1.0) : 0.0;
        }
        Q_EMIT checklistChanged();
    });

    MediaDeletionHelper* helper = m_deletionHelper.get();
    helper->setVerifier(m_verifier.get());
    connect(helper, &MediaDeletionHelper::itemsKept, this, &PanelModel::handleItemsKept);
    connect(helper, &MediaDeletionHelper::checkProgressChanged, this, &PanelModel::messagesChanged);
    connect(helper, &MediaDeletionHelper::itemToDeleteChanged, this, &PanelModel::deletionRequestChanged);
    connect(helper, &MediaDeletionHelper::itemsToBatchDeleteChanged, this, &PanelModel::deletionRequestChanged);
    connect(helper, &MediaDeletionHelper::deleteErrorMessageChanged, this, [this] {
        m_deleteErrorNotice = m_deletionHelper->deleteErrorMessage();
        Q_EMIT messagesChanged();
    });
    refresh();
}

PanelModel::~PanelModel() = default;

// ---- derived state ----

EngineQueueView PanelModel::engineView() const {
    EngineQueueView view;
    view.isUploading = m_uploadEngine->isUploading();
    view.isPaused = m_uploadEngine->isPaused();
    view.currentUploadingItemId = m_uploadEngine->currentUploadingItemId();
    view.queuedItemIds = m_uploadEngine->queuedItemIds();
    view.pausedItemIds = m_uploadEngine->pausedItemIds();
    // What a check found not in Drive no longer counts as done, even when this engine sent it.
    view.completedItemIds = m_uploadEngine->completedItemIds();
    view.completedItemIds.removeIf([this](const QString& id) { return isDistrusted(id); });
    if (const auto progress = m_uploadEngine->currentProgress())
        view.currentFileProgress = progress->currentFileProgress;
    return view;
}

QList<ScannedMediaItem> PanelModel::allScannedItems() const {
    QList<ScannedMediaItem> items;
    for (const ConnectedDevice& device : m_detector->connectedDevices()) {
        const auto it = m_volumeScanResults.constFind(device.id());
        if (it != m_volumeScanResults.constEnd())
            items.append(it->items);
    }
    return ChecklistRules::sortedForPanel(std::move(items), m_uploadedItemIds, engineView());
}

QList<ScannedMediaItem> PanelModel::selectedItems() const {
    QList<ScannedMediaItem> items = allScannedItems();
    items.removeIf([this](const ScannedMediaItem& item) { return !m_selectedItemIds.contains(item.id()); });
    return items;
}

QList<ScannedMediaItem> PanelModel::allUploadedItems() const {
    QList<ScannedMediaItem> items = allScannedItems();
    items.removeIf([this](const ScannedMediaItem& item) { return !isUploaded(item.id()); });
    return items;
}

QList<ScannedMediaItem> PanelModel::selectedDeletableItems() const {
    QList<ScannedMediaItem> items = selectedItems();
    items.removeIf([this](const ScannedMediaItem& item) {
        return !(isUploaded(item.id()) || item.isJunk || item.isCorrupt) || isInUploadRun(item.id());
    });
    return items;
}

int PanelModel::itemSortRank(const ScannedMediaItem& item) const {
    return ChecklistRules::itemSortRank(item, m_uploadedItemIds, engineView());
}

bool PanelModel::isUploaded(const QString& itemId) const {
    return m_uploadedItemIds.contains(itemId) ||
           (m_uploadEngine->completedItemIds().contains(itemId) && !isDistrusted(itemId));
}

bool PanelModel::isDistrusted(const QString& itemId) const {
    return m_driveFindings.contains(itemId) || m_nameMatchItemIds.contains(itemId);
}

QHash<QString, BadgeKind> PanelModel::rowFindings() const {
    QHash<QString, BadgeKind> findings = m_driveFindings;
    for (const QString& id : m_nameMatchItemIds)
        findings.insert(id, BadgeKind::nameMatch);
    return findings;
}

bool PanelModel::isInUploadRun(const QString& itemId) const {
    const UploadEngine& engine = *m_uploadEngine;
    if (engine.currentUploadingItemId() == itemId || engine.queuedItemIds().contains(itemId) ||
        engine.pausedItemIds().contains(itemId))
        return true;
    return m_runItemIds.contains(itemId) && !engine.completedItemIds().contains(itemId);
}

ChecklistRow PanelModel::rowFor(const ScannedMediaItem& item) const {
    return ChecklistRules::row(item, m_selectedItemIds, m_uploadedItemIds, engineView(), m_detector->connectedDevices(),
                               rowFindings());
}

QString PanelModel::syncButtonTitle() const {
    if (!m_authManager->isAuthenticated())
        return m_authManager->needsSignIn() ? m_loc->signInAgain() : m_loc->connectAccountFirst();
    if (m_detector->connectedDevices().isEmpty())
        return m_loc->insertDeviceFirst();
    if (allScannedItems().isEmpty())
        return m_loc->noMediaFound();
    const QList<ScannedMediaItem> selected = selectedItems();
    if (selected.isEmpty())
        return m_loc->selectFilesFirst();
    return m_loc->startSyncTitle(int(selected.size()), formattedBytes(totalSizeBytes(selected)));
}

bool PanelModel::syncButtonEnabled() const {
    // Signed out, the button leads to the preferences, where the user signs in.
    if (!m_authManager->isAuthenticated())
        return true;
    return !allScannedItems().isEmpty() && !selectedItems().isEmpty() && driveSpaceMessage().isEmpty();
}

QString PanelModel::driveSpaceMessage() const {
    if (!m_driveFreeBytes || !m_authManager->isAuthenticated() || m_uploadEngine->isUploading())
        return {};
    const qint64 needed = selectedBytes();
    if (needed <= *m_driveFreeBytes)
        return {};
    return m_loc->driveSpaceShortfall(formattedBytes(std::max<qint64>(*m_driveFreeBytes, 0)), formattedBytes(needed));
}

void PanelModel::setDriveFreeBytes(std::optional<qint64> bytes) {
    if (m_driveFreeBytes == bytes)
        return;
    m_driveFreeBytes = bytes;
    Q_EMIT checklistChanged();
}

bool PanelModel::isWaitingForDrive() const {
    return m_uploadEngine->isWaitingForDrive();
}

int PanelModel::retryInSeconds() const {
    return m_uploadEngine->retryInSeconds();
}

bool PanelModel::canRescan() const {
    return !m_isScanning && !m_uploadEngine->isUploading();
}

bool PanelModel::isUploading() const {
    return m_uploadEngine->isUploading();
}
bool PanelModel::isPaused() const {
    return m_uploadEngine->isPaused();
}
QVariant PanelModel::currentProgress() const {
    return m_uploadEngine->property("currentProgress");
}
QString PanelModel::targetFolder() const {
    return m_authManager->settings().getTargetFolder();
}
int PanelModel::minVideoSizeMB() const {
    return int(std::clamp<qint64>(m_authManager->settings().getMinVideoSizeMB(), 0, std::numeric_limits<int>::max()));
}

QVariantList PanelModel::storageCards() const {
    QVariantList cards;
    for (const ConnectedDevice& device : m_detector->connectedDevices()) {
        const QString upperName = device.volumeName.toUpper();
        QVariantMap card{{QStringLiteral("id"), device.id()},
                         {QStringLiteral("displayName"), device.displayName()},
                         {QStringLiteral("volumeName"), device.volumeName},
                         {QStringLiteral("path"), device.id()},
                         {QStringLiteral("isExternal"),
                          upperName.contains(QLatin1String("SD")) || upperName.contains(QLatin1String("CARD"))}};
        const auto it = m_volumeScanResults.constFind(device.id());
        card.insert(QStringLiteral("hasResult"), it != m_volumeScanResults.constEnd());
        card.insert(QStringLiteral("itemCount"), it != m_volumeScanResults.constEnd() ? it->items.size() : 0);
        card.insert(QStringLiteral("totalSizeBytes"), it != m_volumeScanResults.constEnd() ? it->totalSizeBytes : 0);
        const CardCheck check = m_cardChecks.value(device.id());
        // Not during an upload: the disk is busy and Drive is changing under the check.
        card.insert(QStringLiteral("canVerify"),
                    it != m_volumeScanResults.constEnd() && !it->items.isEmpty() && !m_uploadEngine->isUploading());
        card.insert(QStringLiteral("verifying"), check.running);
        card.insert(QStringLiteral("verifyProgress"), check.progress);
        card.insert(QStringLiteral("verifyText"), verifyTextOf(device.id()));
        card.insert(QStringLiteral("verifySafe"), !check.running && check.verdict && check.verdict->safeToFormat());
        cards.append(card);
    }
    return cards;
}

int PanelModel::connectedDeviceCount() const {
    return int(m_detector->connectedDevices().size());
}
qint64 PanelModel::selectedBytes() const {
    return totalSizeBytes(selectedItems());
}
qint64 PanelModel::selectedDeletableBytes() const {
    return totalSizeBytes(selectedDeletableItems());
}
qint64 PanelModel::uploadedBytes() const {
    return totalSizeBytes(allUploadedItems());
}

QString PanelModel::singleDeleteMessage() const {
    const auto& item = m_deletionHelper->itemToDelete();
    return item ? m_loc->singleDeleteConfirmMsg(item->filename, formattedBytes(item->sizeBytes)) : QString();
}

QString PanelModel::batchDeleteMessage() const {
    const auto& items = m_deletionHelper->itemsToBatchDelete();
    return m_loc->batchDeleteConfirmMsg(int(items.size()), formattedBytes(totalSizeBytes(items)));
}

QString PanelModel::batchDeleteActionTitle() const {
    return m_loc->batchDeleteAction(int(m_deletionHelper->itemsToBatchDelete().size()));
}

QObject* PanelModel::detectorObject() const {
    return m_detector.get();
}
QObject* PanelModel::uploadEngineObject() const {
    return m_uploadEngine.get();
}
QObject* PanelModel::deletionHelperObject() const {
    return m_deletionHelper.get();
}
QObject* PanelModel::authManagerObject() const {
    return m_authManager;
}
QObject* PanelModel::locObject() const {
    return m_loc;
}

void PanelModel::refresh() {
    const EngineQueueView engine = engineView();
    const QList<ConnectedDevice> devices = m_detector->connectedDevices();
    const QHash<QString, BadgeKind> findings = rowFindings();
    QList<ChecklistRow> rows;
    for (const ScannedMediaItem& item : allScannedItems())
        rows.append(ChecklistRules::row(item, m_selectedItemIds, m_uploadedItemIds, engine, devices, findings));
    m_checklist->setRows(std::move(rows));
    Q_EMIT checklistChanged();
}

// ---- scanning ----

void PanelModel::panelAppeared() {
    if (m_appeared)
        return;
    m_appeared = true;
    rescanLater();
    refreshDriveSpace();
}

QCoro::Task<> PanelModel::refreshDriveSpace() {
    QPointer<PanelModel> self(this);
    if (!m_authManager->isAuthenticated() || !m_account.getValidAccessToken)
        co_return;
    std::optional<qint64> free;
    try {
        const QString token = co_await m_account.getValidAccessToken();
        if (!self)
            co_return;
        QCoro::Task<DriveAbout> asking = DriveAbout::fetch(token);
        const DriveAbout about = co_await asking;
        if (about.storageLimit)
            free = std::max<qint64>(*about.storageLimit - about.storageUsage, 0);
    } catch (const TidemarkError&) {
        // Unknown: nothing is said, and the run asks again before it starts.
        co_return;
    }
    if (self)
        setDriveFreeBytes(free);
}

void PanelModel::rescanLater() {
    // On the next turn of the event loop, so that callers publish their own
    // changes first.
    QTimer::singleShot(0, this, [this] { scanAllConnectedVolumes(); });
}

// An overtaken scan returns with the newest one, so whoever awaits a scan sees current results.
QCoro::Task<> PanelModel::newestScanFinished() {
    if (!m_isScanning)
        co_return;
    auto finished = qCoro(this, &PanelModel::scanFinished);
    co_await finished;
}

QCoro::Task<> PanelModel::scanAllConnectedVolumes() {
    QPointer<PanelModel> self(this);
    const quint64 generation = ++m_scanGeneration;
    setIsScanning(true);
    const QList<ConnectedDevice> devices = m_detector->connectedDevices();
    if (devices.isEmpty()) {
        m_volumeScanResults.clear();
        Q_EMIT volumeScanResultsChanged();
        setSelectedItemIds({});
        setUploadedItemIds({});
        setIsScanning(false);
        refresh();
        logScan();
        Q_EMIT scanFinished();
        co_return;
    }
    // Beyond 2^43 MB the byte count would not fit; nothing that large is a real
    // threshold.
    const qint64 minVideoSizeMB =
        std::clamp<qint64>(m_authManager->settings().getMinVideoSizeMB(), 0, (qint64(1) << 43) - 1);
    const qint64 minVideoSizeBytes = minVideoSizeMB * bytesPerMB;

    QHash<QString, ScanResult> results;
    QSet<QString> newSelection = m_selectedItemIds;
    QSet<QString> newUploaded;
    QSet<QString> nameMatched;
    co_await m_ledger->waitUntilLoaded();
    // Which records count depends on who is signed in, known once the account store is read.
    if (self)
        co_await m_authManager->ready();
    if (!self)
        co_return;
    m_ledger->setAccountId(m_authManager->accountId());
    if (generation != m_scanGeneration) {
        co_await newestScanFinished();
        co_return;
    }
    for (const ConnectedDevice& device : devices) {
        // Named first: g++ 12 destroys temporaries inside a co_await expression
        // twice.
        QCoro::Task<ScanResult> scan = m_scanner.scan(device.dcimURL, minVideoSizeBytes);
        ScanResult result = co_await scan;
        if (!self)
            co_return;
        if (generation != m_scanGeneration) {
            co_await newestScanFinished();
            co_return;
        }
        for (const ScannedMediaItem& item : result.items) {
            const QString id = item.id();
            // What a check found outweighs the ledger; a record of another account vouches for nothing here.
            if (!m_driveFindings.contains(id)) {
                if (m_ledger->isUploaded(item.filename, item.sizeBytes, item.modificationDate))
                    newUploaded.insert(id);
                else if (m_ledger->isUploadedWithAnotherAccount(item.filename, item.sizeBytes, item.modificationDate))
                    nameMatched.insert(id);
            }
            // The user's current choice stands; new, usable items are added.
            if (m_selectedItemIds.contains(id) || newUploaded.contains(id))
                continue;
            if (!item.isJunk && !item.isCorrupt)
                newSelection.insert(id);
        }
        results.insert(device.id(), std::move(result));
    }
    m_volumeScanResults = std::move(results);
    Q_EMIT volumeScanResultsChanged();
    m_nameMatchItemIds = std::move(nameMatched);
    setSelectedItemIds(std::move(newSelection));
    setUploadedItemIds(std::move(newUploaded));
    setIsScanning(false);
    refresh();
    logScan();
    Q_EMIT scanFinished();
}

void PanelModel::logScan() const {
    if (!lcPanel().isInfoEnabled())
        return;
    const QList<ConnectedDevice> devices = m_detector->connectedDevices();
    qCInfo(lcPanel).noquote() << "scan:" << devices.size() << "device(s)," << m_checklist->rows().size() << "item(s)";
    for (const ConnectedDevice& device : devices)
        qCInfo(lcPanel).noquote() << "device:" << device.id() << device.displayName();
    for (const ChecklistRow& row : m_checklist->rows())
        qCInfo(lcPanel).noquote() << "item:" << row.item.filename << ChecklistRules::badgeText(row, *m_loc);
}

void PanelModel::scanDeviceManually() {
    m_detector->scanExistingVolumes();
    rescanLater();
}

void PanelModel::handleSingleFileCompleted(const QString& itemId) {
    if (itemId.isEmpty())
        return;
    m_uploadedItemIds.insert(itemId);
    m_nameMatchItemIds.remove(itemId);
    m_driveFindings.remove(itemId);
    Q_EMIT uploadedItemIdsChanged();
    if (m_selectedItemIds.remove(itemId))
        Q_EMIT selectionChanged();
    refresh();
}

void PanelModel::takeInLedgerRecords() {
    QSet<QString> uploaded = m_uploadedItemIds;
    QSet<QString> selected = m_selectedItemIds;
    for (const ScannedMediaItem& item : allScannedItems()) {
        if (!uploaded.contains(item.id()) && !m_driveFindings.contains(item.id()) &&
            m_ledger->isUploaded(item.filename, item.sizeBytes, item.modificationDate)) {
            uploaded.insert(item.id());
            selected.remove(item.id());
        }
    }
    setSelectedItemIds(std::move(selected));
    setUploadedItemIds(std::move(uploaded));
}

// ---- selection ----

void PanelModel::selectAllItems() {
    QSet<QString> ids = m_selectedItemIds;
    for (const ScannedMediaItem& item : allScannedItems())
        ids.insert(item.id());
    setSelectedItemIds(std::move(ids));
}

void PanelModel::deselectAllItems() {
    setSelectedItemIds({});
}

void PanelModel::selectOnlyValidNewItems() {
    QSet<QString> ids;
    for (const ScannedMediaItem& item : allScannedItems()) {
        if (!isUploaded(item.id()) && !item.isJunk && !item.isCorrupt)
            ids.insert(item.id());
    }
    setSelectedItemIds(std::move(ids));
}

void PanelModel::selectOnlyUploadedItems() {
    QSet<QString> ids;
    for (const ScannedMediaItem& item : allUploadedItems())
        ids.insert(item.id());
    setSelectedItemIds(std::move(ids));
}

void PanelModel::setItemSelected(const QString& itemId, bool selected) {
    QSet<QString> ids = m_selectedItemIds;
    if (selected)
        ids.insert(itemId);
    else
        ids.remove(itemId);
    setSelectedItemIds(std::move(ids));
}

// ---- syncing ----

void PanelModel::announceSignInNeeded() {
    // Once per process and expiry, however many panels are open.
    static bool announced = false;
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
    if (!m_authManager->isAuthenticated()) {
        openPreferences();
        return;
    }
    QList<ScannedMediaItem> items = selectedItems();
    if (items.isEmpty() || m_uploadEngine->isUploading())
        return;
    m_deleteErrorNotice.clear();
    setMessages(std::nullopt, std::nullopt);
    runSync(std::move(items));
}

QCoro::Task<> PanelModel::runSync(QList<ScannedMediaItem> items) {
    QPointer<PanelModel> self(this);
    for (const ScannedMediaItem& item : std::as_const(items))
        m_runItemIds.insert(item.id());
    m_uploadEngine->setLedgerDistrusted(QSet<QString>(m_driveFindings.keyBegin(), m_driveFindings.keyEnd()));
    QCoro::Task<UploadRunOutcome> run = runUpload(*m_uploadEngine, std::move(items));
    const UploadRunOutcome outcome = co_await run;
    if (!self)
        co_return;
    m_runItemIds.clear();
    // What the run put into Drive, or what filled it meanwhile, changes the room left.
    if (m_appeared)
        refreshDriveSpace();
    // A sync changes what Drive holds: earlier verdicts no longer tell.
    m_cardChecks.removeIf([](const auto& check) { return !check.value().running; });
    refresh();
    if (m_quitAfterRun) {
        Q_EMIT syncFinished();
        Q_EMIT quitRequested();
        co_return;
    }
    const std::optional<UploadResult>& result = outcome.result;
    const QString& failure = outcome.error;

    const bool english = m_loc->isEnglish();
    // What a run that stopped had done: its finished files stay synced.
    const UploadResult& done = outcome.done;
    const QString doneText = done.uploadedCount + done.skippedCount > 0
                                 ? QLatin1Char(' ') + m_loc->runStoppedDone(done.uploadedCount, done.skippedCount,
                                                                            formattedBytes(done.totalBytesUploaded))
                                 : QString();
    if (result && !result->failedItems.isEmpty()) {
        // The others went up; the files that could not be read are named, each with its reason.
        QStringList failures;
        for (const UploadResult::FailedItem& item : result->failedItems)
            failures.append(QStringLiteral("%1 (%2)").arg(item.filename, item.reason));
        const QString text = m_loc->syncItemsFailed(result->uploadedCount, failures);
        setMessages(text, std::nullopt);
        m_notifier->sendNotification(QStringLiteral("Tidemark ") +
                                         (english ? QStringLiteral("Sync Incomplete") : QStringLiteral("同步未完成")),
                                     text);
        co_await scanAllConnectedVolumes();
        if (!self)
            co_return;
    } else if (result) {
        setMessages(std::nullopt, m_loc->syncCompletedToast(result->uploadedCount, result->skippedCount,
                                                            formattedBytes(result->totalBytesUploaded)));
        m_notifier->sendNotification(QStringLiteral("Tidemark ") + (english ? QStringLiteral("Media Sync Completed")
                                                                            : QStringLiteral("素材同步完成")),
                                     QString::number(result->uploadedCount) + QLatin1Char(' ') +
                                         (english ? QStringLiteral("items imported to Google Drive")
                                                  : QStringLiteral("个素材已导入 Google Drive！")));
        co_await scanAllConnectedVolumes();
        if (!self)
            co_return;
    } else if (outcome.cancelled) {
        setMessages(english ? QStringLiteral("Upload cancelled by user.") : QStringLiteral("上传已由用户取消。"),
                    std::nullopt);
    } else if (outcome.stop == UploadRunOutcome::Stop::needsSignIn) {
        const bool refused = m_authManager->needsSignIn();
        const QString why = refused ? m_loc->signInExpiredDetail() : m_loc->connectAccountFirst();
        setMessages(why + doneText, std::nullopt);
        // A sign-in Google refused has had its one desktop notice (announceSignInNeeded).
        if (!refused)
            m_notifier->sendNotification(QStringLiteral("Tidemark ") + (english ? QStringLiteral("Sync Incomplete")
                                                                                : QStringLiteral("同步未完成")),
                                         why);
    } else if (outcome.stop == UploadRunOutcome::Stop::notEnoughSpace) {
        // Said before the start already, unless Drive filled up since it was asked.
        setDriveFreeBytes(outcome.driveFreeBytes);
        setMessages(
            m_loc->driveSpaceShortfall(formattedBytes(outcome.driveFreeBytes), formattedBytes(outcome.neededBytes)),
            std::nullopt);
    } else if (outcome.stop == UploadRunOutcome::Stop::storageFull ||
               outcome.stop == UploadRunOutcome::Stop::dailyLimit ||
               outcome.stop == UploadRunOutcome::Stop::folderNotReachable) {
        const QString why = outcome.stop == UploadRunOutcome::Stop::storageFull  ? m_loc->storageFullStopped()
                            : outcome.stop == UploadRunOutcome::Stop::dailyLimit ? m_loc->dailyUploadLimitReached()
                                                                                 : m_loc->folderNotReachable();
        setMessages(why + doneText, std::nullopt);
        m_notifier->sendNotification(QStringLiteral("Tidemark ") +
                                         (english ? QStringLiteral("Sync Incomplete") : QStringLiteral("同步未完成")),
                                     why);
    } else {
        setMessages((english ? QStringLiteral("Upload failed: ") : QStringLiteral("上传失败: ")) + failure + doneText,
                    std::nullopt);
        m_notifier->sendNotification(QStringLiteral("Tidemark ") +
                                         (english ? QStringLiteral("Sync Incomplete") : QStringLiteral("同步未完成")),
                                     failure);
    }
    Q_EMIT syncFinished();
}

void PanelModel::performRowAction(const QString& itemId) {
    const QList<ScannedMediaItem> items = allScannedItems();
    const auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.id() == itemId; });
    if (it == items.end())
        return;
    switch (rowFor(*it).action) {
    case RowAction::pauseCurrent:
        m_uploadEngine->pauseCurrentItemAndProceedNext();
        break;
    case RowAction::resumeItem:
        m_uploadEngine->resumeItem(itemId);
        break;
    case RowAction::prioritize:
        m_uploadEngine->prioritize(itemId, true);
        break;
    case RowAction::requestDelete:
        if (isInUploadRun(itemId))
            break;
        m_deleteErrorNotice.clear();
        m_deletionHelper->requestDelete(*it);
        Q_EMIT messagesChanged();
        break;
    case RowAction::none:
        break;
    }
}

void PanelModel::cancelUpload() {
    m_uploadEngine->cancel();
}
void PanelModel::pauseUpload() {
    m_uploadEngine->pause();
}
void PanelModel::resumeUpload() {
    m_uploadEngine->resume();
}

// ---- deleting ----

void PanelModel::requestCleanSelected() {
    const QList<ScannedMediaItem> items = selectedDeletableItems();
    if (items.isEmpty())
        return;
    m_deleteErrorNotice.clear();
    m_deletionHelper->requestBatchDelete(items);
    Q_EMIT messagesChanged();
}

void PanelModel::requestCleanAllSynced() {
    if (!selectedDeletableItems().isEmpty() || m_uploadEngine->isUploading())
        return;
    QList<ScannedMediaItem> items = allUploadedItems();
    items.removeIf([this](const ScannedMediaItem& item) { return isInUploadRun(item.id()); });
    if (items.isEmpty())
        return;
    m_deleteErrorNotice.clear();
    m_deletionHelper->requestBatchDelete(items);
    Q_EMIT messagesChanged();
}

// A run may have taken an item between the request and the confirmation: its file stays until it leaves the run.
QList<ScannedMediaItem> PanelModel::withoutItemsInUploadRun(QList<ScannedMediaItem> items) {
    const qsizetype requested = items.size();
    items.removeIf([this](const ScannedMediaItem& item) { return isInUploadRun(item.id()); });
    if (items.size() < requested) {
        m_deleteErrorNotice = m_loc->deleteSkippedInUploadQueue(int(requested - items.size()));
        Q_EMIT messagesChanged();
    }
    return items;
}

void PanelModel::confirmSingleDelete() {
    const auto item = m_deletionHelper->itemToDelete();
    m_deletionHelper->setShowSingleDeleteConfirm(false);
    if (!item)
        return;
    const QList<ScannedMediaItem> items = withoutItemsInUploadRun({*item});
    if (!items.isEmpty())
        executeSingleDelete(items.first());
}

void PanelModel::confirmBatchDelete() {
    const QList<ScannedMediaItem> items = withoutItemsInUploadRun(m_deletionHelper->itemsToBatchDelete());
    m_deletionHelper->setShowBatchDeleteConfirm(false);
    if (!items.isEmpty())
        executeBatchDelete(items);
}

QCoro::Task<> PanelModel::executeSingleDelete(ScannedMediaItem item) {
    const QString id = item.id();
    QPointer<PanelModel> self(this);
    std::function<void(qint64)> onSuccess = [self, id](qint64 freed) {
        if (self)
            self->handleItemsDeleted({id}, freed);
    };
    QCoro::Task<> deletion = m_deletionHelper->executeSingleDelete(std::move(item), std::move(onSuccess));
    co_await deletion;
}

QCoro::Task<> PanelModel::executeBatchDelete(QList<ScannedMediaItem> items) {
    QSet<QString> ids;
    for (const ScannedMediaItem& item : items)
        ids.insert(item.id());
    QPointer<PanelModel> self(this);
    // Every requested item but the kept ones leaves the list; the rescan brings back what is still on the card.
    std::function<void(int, qint64)> onSuccess = [self, ids](int, qint64 freed) {
        if (!self)
            return;
        QSet<QString> gone = ids;
        for (const MediaDeletionHelper::Kept& kept : self->m_deletionHelper->lastReport().kept)
            gone.remove(kept.item.id());
        self->handleItemsDeleted(gone, freed);
    };
    QCoro::Task<> deletion = m_deletionHelper->executeBatchDelete(std::move(items), std::move(onSuccess));
    co_await deletion;
}

void PanelModel::handleItemsDeleted(const QSet<QString>& itemIds, qint64 freedBytes) {
    setSelectedItemIds(m_selectedItemIds - itemIds);
    setUploadedItemIds(m_uploadedItemIds - itemIds);
    for (auto it = m_volumeScanResults.begin(); it != m_volumeScanResults.end(); ++it)
        *it = ChecklistRules::withoutItems(*it, itemIds);
    Q_EMIT volumeScanResultsChanged();
    setMessages(m_uploadErrorMessage, m_loc->freedSpaceToast(formattedBytes(freedBytes)));
    refresh();
    rescanLater();
}

void PanelModel::handleItemsKept(const QList<MediaDeletionHelper::Kept>& kept) {
    QHash<QString, BadgeKind> findings;
    QStringList lines;
    for (const MediaDeletionHelper::Kept& k : kept) {
        QString reason;
        switch (k.reason) {
        case ContentCheck::Result::notInDrive:
            findings.insert(k.item.id(), BadgeKind::notInDrive);
            reason = m_loc->keptNotInDrive();
            break;
        case ContentCheck::Result::differs:
        case ContentCheck::Result::changedOnCard:
            findings.insert(k.item.id(), BadgeKind::driveCopyDiffers);
            reason =
                k.reason == ContentCheck::Result::differs ? m_loc->keptDriveCopyDiffers() : m_loc->keptChangedOnCard();
            break;
        case ContentCheck::Result::unreadable:
            reason = m_loc->keptUnreadable();
            break;
        case ContentCheck::Result::cardRemoved:
            reason = m_loc->keptCardRemoved();
            break;
        case ContentCheck::Result::signInNeeded:
            reason = m_loc->keptSignInNeeded();
            break;
        case ContentCheck::Result::unreachable:
        case ContentCheck::Result::inDrive:
        case ContentCheck::Result::gone:
            reason = m_loc->keptDriveUnreachable();
            break;
        }
        lines.append(m_loc->deletionKeptLine(k.item.filename, reason));
    }
    // The report: how many went and stayed, then the first few kept files with their reasons.
    constexpr int linesShown = 3;
    const MediaDeletionHelper::Report& report = m_deletionHelper->lastReport();
    QString notice = m_loc->deletionReportSummary(int(report.deleted.size()), int(kept.size()));
    for (qsizetype i = 0; i < std::min<qsizetype>(linesShown, lines.size()); ++i)
        notice += QLatin1Char('\n') + lines[i];
    if (lines.size() > linesShown)
        notice += QLatin1Char('\n') + m_loc->deletionReportMore(int(lines.size() - linesShown));
    m_deleteErrorNotice = m_deleteErrorNotice.isEmpty() ? notice : m_deleteErrorNotice + QLatin1Char('\n') + notice;
    Q_EMIT messagesChanged();
    takeInFindings(findings);
}

void PanelModel::takeInFindings(const QHash<QString, BadgeKind>& findings) {
    if (findings.isEmpty())
        return;
    QSet<QString> uploaded = m_uploadedItemIds;
    QSet<QString> selected = m_selectedItemIds;
    for (auto it = findings.cbegin(); it != findings.cend(); ++it) {
        m_driveFindings.insert(it.key(), it.value());
        m_nameMatchItemIds.remove(it.key());
        uploaded.remove(it.key());
        selected.insert(it.key());
    }
    setUploadedItemIds(std::move(uploaded));
    setSelectedItemIds(std::move(selected));
    refresh();
}

QString PanelModel::deletionCheckText() const {
    if (!m_deletionHelper->isChecking())
        return {};
    return m_loc->deleteCheckProgress(int(m_deletionHelper->checkProgress() * 100));
}

// ---- verifying ----

void PanelModel::verifyCard(const QString& cardId) {
    for (const CardCheck& check : std::as_const(m_cardChecks)) {
        if (check.running)
            return;
    }
    const auto it = m_volumeScanResults.constFind(cardId);
    if (it == m_volumeScanResults.constEnd())
        return;
    if (!m_authManager->isAuthenticated()) {
        openPreferences();
        return;
    }
    CardCheck& check = m_cardChecks[cardId];
    check.running = true;
    check.progress = 0;
    Q_EMIT checklistChanged();
    runVerification(cardId, it->items);
}

QCoro::Task<> PanelModel::runVerification(QString cardId, QList<ScannedMediaItem> items) {
    QPointer<PanelModel> self(this);
    QString dcim;
    for (const ConnectedDevice& device : m_detector->connectedDevices()) {
        if (device.id() == cardId)
            dcim = device.dcimPath();
    }
    QCoro::Task<VolumeVerdict> check = m_verifier->verifyVolume(cardId, std::move(items), dcim);
    const VolumeVerdict verdict = co_await check;
    if (!self)
        co_return;
    takeInVerdict(cardId, verdict);
}

void PanelModel::takeInVerdict(const QString& cardId, const VolumeVerdict& verdict) {
    CardCheck& check = m_cardChecks[cardId];
    check.running = false;
    check.progress = 1;
    check.verdict = std::make_shared<VolumeVerdict>(verdict);
    // What is not in Drive is offered for sync: selected, and no longer shown as synced.
    QHash<QString, BadgeKind> findings;
    const QDir volume(cardId);
    for (const QString& name : verdict.missing)
        findings.insert(QDir::cleanPath(volume.filePath(name)), BadgeKind::notInDrive);
    for (const QString& name : verdict.mismatched)
        findings.insert(QDir::cleanPath(volume.filePath(name)), BadgeKind::driveCopyDiffers);
    takeInFindings(findings);
    refresh();
}

std::optional<VolumeVerdict> PanelModel::cardVerdict(const QString& cardId) const {
    const CardCheck check = m_cardChecks.value(cardId);
    return check.verdict ? std::optional<VolumeVerdict>(*check.verdict) : std::nullopt;
}

QString PanelModel::verifyTextOf(const QString& cardId) const {
    const CardCheck check = m_cardChecks.value(cardId);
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
    if (verdict.notInDriveCount() == 0 && !verdict.notCovered.isEmpty()) {
        qint64 bytes = 0;
        for (const UncoveredFile& file : verdict.notCovered)
            bytes += file.sizeBytes;
        return m_loc->verifyNotCovered(int(verdict.notCovered.size()), formattedBytes(bytes));
    }
    return m_loc->verifyNotInDrive(verdict.notInDriveCount());
}

void PanelModel::openPreferences() {
    Q_EMIT preferencesRequested();
}

void PanelModel::requestQuit() {
    if (m_runItemIds.isEmpty()) {
        Q_EMIT quitRequested();
        return;
    }
    setShowQuitConfirm(true);
}

void PanelModel::confirmQuit() {
    setShowQuitConfirm(false);
    if (m_runItemIds.isEmpty()) {
        Q_EMIT quitRequested();
        return;
    }
    // The run ends at its next chunk boundary and keeps its session for the next sync; runSync then quits.
    m_quitAfterRun = true;
    m_uploadEngine->cancel();
}

void PanelModel::setShowQuitConfirm(bool show) {
    if (show == m_showQuitConfirm)
        return;
    m_showQuitConfirm = show;
    Q_EMIT showQuitConfirmChanged();
}

// ---- formatting ----

QString PanelModel::formattedBytes(qint64 bytes) const {
    return AppFormatters::formattedBytes(bytes);
}
QString PanelModel::formattedSpeed(double bytesPerSecond) const {
    return AppFormatters::formattedSpeed(bytesPerSecond);
}
QString PanelModel::formattedETA(const QVariant& seconds) const {
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    return AppFormatters::formattedETA(seconds.isNull() || !ok ? std::nullopt : std::optional<double>(value));
}

// ---- setters ----

void PanelModel::setIsScanning(bool scanning) {
    if (scanning == m_isScanning)
        return;
    m_isScanning = scanning;
    Q_EMIT isScanningChanged();
    Q_EMIT checklistChanged();
}

void PanelModel::setSelectedItemIds(QSet<QString> ids) {
    if (ids == m_selectedItemIds)
        return;
    m_selectedItemIds = std::move(ids);
    Q_EMIT selectionChanged();
    refresh();
}

void PanelModel::setUploadedItemIds(QSet<QString> ids) {
    if (ids == m_uploadedItemIds)
        return;
    m_uploadedItemIds = std::move(ids);
    Q_EMIT uploadedItemIdsChanged();
    refresh();
}

void PanelModel::setMessages(std::optional<QString> error, std::optional<QString> success) {
    m_uploadErrorMessage = std::move(error);
    m_uploadSuccessMessage = std::move(success);
    Q_EMIT messagesChanged();
}
