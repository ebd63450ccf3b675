/*
 * Turns a CardSession into the panel's checklist rows and notifying properties. The constructor
 * connects the session, its engine, verifier and cleaner, the auth manager, the localization and
 * the deletion prompt to four update paths. refresh() rebuilds and re-sorts every row,
 * refreshItems() patches single rows in place, showProgress() touches only the uploading row's
 * percentage, and publish() emits a change signal only for properties whose value differs from the
 * one cached in m_published. The selection and scanning actions hand their work to the session and
 * do not redraw anything themselves.
 */
#include "panel/PanelModel.h"

#include "account/AuthManager.h"
#include "account/SyncSettings.h"
#include "drive/DriveAbout.h"
#include "ledger/Ledger.h"
#include "media/DeviceDetector.h"
#include "panel/PanelTexts.h"
#include "platform/DesktopNotifier.h"
#include "platform/RemovableMedia.h"
#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"
#include "upload/MediaVerifier.h"
#include "upload/UploadEngine.h"

#include <QLoggingCategory>
#include <QMetaProperty>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

// What each scan found, for people and scripts checking a running app: QT_LOGGING_RULES="tidemark.panel.info=true".
Q_LOGGING_CATEGORY(lcPanel, "tidemark.panel", QtWarningMsg)

namespace {

// Moves detector, uploadAccount and checkRetryPolicy out of services, so the constructor's later
// setupDeviceLifecycle(services) must not rely on them. authManager is passed on exactly as given,
// even when it is null.
CardSession::Parts sessionParts(PanelModel::Services& services) {
    CardSession::Parts parts;
    parts.detector = std::move(services.detector);
    parts.ledgerFilePath = services.ledgerFilePath;
    parts.authManager = services.authManager;
    parts.uploadAccount = std::move(services.uploadAccount);
    parts.checkRetryPolicy = std::move(services.checkRetryPolicy);
    return parts;
}

} // namespace

// An empty Services makes m_authManager, m_loc and m_notifier fall back to the shared instances
// below.
PanelModel::PanelModel(QObject* parent) : PanelModel(Services{}, parent) {}

// Members are initialised in declaration order, not in the order written here. m_checklist
// dereferences m_loc, so m_loc must stay declared before it in the header.
PanelModel::PanelModel(Services services, QObject* parent)
    : QObject(parent), m_authManager(services.authManager ? services.authManager : &AuthManager::shared()),
      m_loc(services.loc ? services.loc : &LocalizationManager::shared()),
      m_notifier(services.notifier ? services.notifier : &DesktopNotifier::shared()),
      m_session(std::make_unique<CardSession>(sessionParts(services))),
      m_checklist(new MediaChecklistModel(*m_loc, this)), m_deletionPrompt(new DeletionPrompt(this)) {
    CardSession* session = m_session.get();
    // Qt calls these two slots in connection order. refresh publishes the new rows first, then
    // forgetMessagesOnInsert may clear the messages and publish a second time.
    connect(session, &CardSession::devicesChanged, this, &PanelModel::refresh);
    connect(session, &CardSession::devicesChanged, this, &PanelModel::forgetMessagesOnInsert);
    connect(session, &CardSession::itemListChanged, this, &PanelModel::refresh);
    connect(session, &CardSession::runStateChanged, this, &PanelModel::refresh);
    connect(session, &CardSession::itemsChanged, this, &PanelModel::refreshItems);
    connect(session, &CardSession::progressChanged, this, &PanelModel::showProgress);
    connect(session, &CardSession::scanningChanged, this, &PanelModel::publish);
    connect(session, &CardSession::scanFinished, this, [this] {
        logScan();
        Q_EMIT scanFinished();
    });
    connect(&session->engine(), &UploadEngine::waitingForDriveChanged, this, &PanelModel::publish);

    connect(m_authManager, &AuthManager::isAuthenticatedChanged, this, &PanelModel::publish);
    connect(m_authManager, &AuthManager::needsSignInChanged, this, &PanelModel::announceSignInNeeded);
    connect(m_authManager, &AuthManager::needsSignInChanged, this, &PanelModel::publish);
    connect(&m_authManager->settings(), &SyncSettings::settingsChanged, this, &PanelModel::publish);
    // Asks Drive for free space after a sign-in only when the panel has already appeared and no
    // value is held. A nullopt from an unlimited account also counts as none, so it is asked
    // again.
    connect(m_authManager, &AuthManager::isAuthenticatedChanged, this, [this] {
        if (m_appeared && m_authManager->isAuthenticated() && !m_driveFreeBytes)
            refreshDriveSpace();
    });
    connect(m_loc, &LocalizationManager::currentLanguageChanged, this, [this] {
        // Built in the language just left: they would stay in it.
        m_uploadErrorMessage.reset();
        m_uploadSuccessMessage.reset();
        m_deleteErrorNotice.clear();
        m_checklist->retranslate();
        publish();
    });
    // The fraction goes to every card whose check is running. For example, hashed 300 of total
    // 1200 gives 0.25, and a total of 0 gives 0 instead of dividing by zero.
    connect(&session->verifier(), &MediaVerifier::progress, this, [this](qint64 hashed, qint64 total) {
        for (CardCheck& check : m_cardChecks) {
            if (check.running)
                check.progress = total > 0 ? std::clamp(double(hashed) / double(total), 0.0, 1.0) : 0.0;
        }
        publish();
    });

    connect(&session->cleaner(), &CardCleaner::checkProgressChanged, this, &PanelModel::publish);
    connect(m_deletionPrompt, &DeletionPrompt::itemToDeleteChanged, this, &PanelModel::publish);
    connect(m_deletionPrompt, &DeletionPrompt::itemsToBatchDeleteChanged, this, &PanelModel::publish);
    setupDeviceLifecycle(services);
    refresh();
}

PanelModel::~PanelModel() = default;

// A card counts as inserted when its id is connected now but was not at the last call. With known
// {A, B} and connected {B, C}, C is new. A removal alone only updates the known set.
void PanelModel::forgetMessagesOnInsert() {
    QSet<QString> connected;
    for (const ConnectedDevice& device : m_session->detector().connectedDevices())
        connected.insert(device.id());
    const bool inserted = !(connected - m_knownDevices).isEmpty();
    // The known set is updated before the early return. Otherwise a card inserted during a run
    // would still look new at the next device change.
    m_knownDevices = connected;
    // A card just inserted starts afresh: what was said of the last run or clean-up is about another card (or this
    // one before it was pulled). A run in progress keeps its messages for its end.
    if (!inserted || isSyncRunning())
        return;
    m_uploadErrorMessage.reset();
    m_uploadSuccessMessage.reset();
    m_deleteErrorNotice.clear();
    publish();
}

// ---- rows and published state ----

EngineQueueView PanelModel::engineView() const {
    // Builds a snapshot of the engine's queue state, adjusted for the panel, which refresh and
    // rowFor pass to ChecklistRules.
    const UploadEngine& engine = m_session->engine();
    EngineQueueView view;
    view.isUploading = engine.isUploading();
    view.isPaused = engine.isPaused();
    view.currentUploadingItemId = engine.currentUploadingItemId();
    view.queuedItemIds = engine.queuedItemIds();
    view.pausedItemIds = engine.pausedItemIds();
    // Items left paused by a run that has ended keep their paused state while the engine is idle,
    // so their rows can still offer Resume.
    if (!engine.isUploading())
        view.pausedItemIds.unite(m_leftPaused);
    // What a check found not in Drive no longer counts as done, even when this engine sent it.
    view.completedItemIds = engine.completedItemIds();
    view.completedItemIds.removeIf([this](const QString& id) { return m_session->status().isDistrusted(id); });
    if (const auto progress = engine.currentProgress())
        view.currentFileProgress = progress->currentFileProgress;
    return view;
}

ChecklistRow PanelModel::rowFor(const ScannedMediaItem& item) const {
    const ItemStatusBook& status = m_session->status();
    QHash<QString, BadgeKind> findings;
    const QString id = item.id();
    // A Drive finding takes precedence over a name match for the same id. refresh gets the same
    // precedence by inserting findings after name matches.
    if (const auto found = status.findings().constFind(id); found != status.findings().cend())
        findings.insert(id, *found == DriveFinding::notInDrive ? BadgeKind::notInDrive : BadgeKind::driveCopyDiffers);
    else if (status.nameMatches().contains(id))
        findings.insert(id, BadgeKind::nameMatch);
    return ChecklistRules::row(item, status.selected(), status.syncedByRecord(), engineView(),
                               m_session->detector().connectedDevices(), findings);
}

// Rebuilds the whole list. Stale verdicts are dropped before the rows are built, and the rows are
// sorted by ChecklistRules with the same engine view and findings that are passed to each row.
void PanelModel::refresh() {
    dropStaleVerdicts();
    const ItemStatusBook& status = m_session->status();
    const EngineQueueView engine = engineView();
    const QList<ConnectedDevice> devices = m_session->detector().connectedDevices();
    QHash<QString, BadgeKind> findings;
    for (const QString& id : status.nameMatches())
        findings.insert(id, BadgeKind::nameMatch);
    // Overwrites any name-match badge already set for the same id.
    for (auto it = status.findings().cbegin(); it != status.findings().cend(); ++it)
        findings.insert(it.key(),
                        *it == DriveFinding::notInDrive ? BadgeKind::notInDrive : BadgeKind::driveCopyDiffers);
    QList<ChecklistRow> rows;
    for (const ScannedMediaItem& item :
         ChecklistRules::sortedForPanel(m_session->items(), status.syncedByRecord(), engine))
        rows.append(ChecklistRules::row(item, status.selected(), status.syncedByRecord(), engine, devices, findings));
    m_checklist->setRows(std::move(rows));
    publish();
}

// Ids that have no row are skipped, and an empty set only publishes.
void PanelModel::refreshItems(const QSet<QString>& ids) {
    const QList<ChecklistRow>& rows = m_checklist->rows();
    QList<ChecklistRow> changed;
    for (const QString& id : ids) {
        const int index = m_checklist->indexOf(id);
        if (index < 0)
            continue;
        ChecklistRow row = rowFor(rows[index].item);
        // A row that changes its rank moves: the whole list is sorted again.
        if (row.badge != rows[index].badge || row.uploaded != rows[index].uploaded)
            return refresh();
        changed.append(std::move(row));
    }
    for (ChecklistRow& row : changed)
        m_checklist->updateRow(std::move(row));
    publish();
}

// A progress snapshot changes nothing but the uploading row and currentProgress, so this path
// skips publish and its reading of every property.
void PanelModel::showProgress() {
    const UploadEngine& engine = m_session->engine();
    if (const std::optional<QString> current = engine.currentUploadingItemId()) {
        const int index = m_checklist->indexOf(*current);
        // Only a row that actually shows the uploading badge gets a percentage.
        if (index >= 0 && m_checklist->rows()[index].badge == BadgeKind::uploading) {
            ChecklistRow row = m_checklist->rows()[index];
            const double fraction =
                std::clamp(engine.currentProgress() ? engine.currentProgress()->currentFileProgress : 0.0, 0.0, 1.0);
            // std::clamp passes a NaN through unchanged, so the result is checked again. The
            // conversion truncates: 0.427 becomes 42.
            row.badgePercent = std::isfinite(fraction) ? int(fraction * 100) : 0;
            m_checklist->updateRow(std::move(row));
        }
    }
    Q_EMIT currentProgressChanged();
}

// Each call reads every notifying property, storageCards included, so its cost grows with the
// number of devices and rows.
void PanelModel::publish() {
    const QMetaObject* meta = metaObject();
    // Starting at staticMetaObject's offset skips QObject's own properties. Properties without a
    // notify signal, the CONSTANT ones, are skipped below.
    for (int i = staticMetaObject.propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The progress has its own path; the quit question its setter.
        if (!property.hasNotifySignal() ||
            property.notifySignalIndex() == meta->indexOfSignal("currentProgressChanged()") ||
            property.notifySignalIndex() == meta->indexOfSignal("showQuitConfirmChanged()"))
            continue;
        QVariant value = property.read(this);
        auto last = m_published.find(i);
        // A property with no cached value always emits, so the first call emits every signal once.
        // After that, a property emits only when the new QVariant compares unequal to the cached
        // one.
        if (last != m_published.end() && *last == value)
            continue;
        m_published.insert(i, std::move(value));
        property.notifySignal().invoke(this, Qt::DirectConnection);
    }
}

QList<ScannedMediaItem> PanelModel::allScannedItems() const {
    QList<ScannedMediaItem> items;
    items.reserve(m_checklist->rows().size());
    for (const ChecklistRow& row : m_checklist->rows())
        items.append(row.item);
    return items;
}

QList<ScannedMediaItem> PanelModel::selectedItems() const {
    QList<ScannedMediaItem> items;
    for (const ChecklistRow& row : m_checklist->rows()) {
        if (row.selected)
            items.append(row.item);
    }
    return items;
}

QList<ScannedMediaItem> PanelModel::allUploadedItems() const {
    QList<ScannedMediaItem> items;
    for (const ChecklistRow& row : m_checklist->rows()) {
        if (row.uploaded)
            items.append(row.item);
    }
    return items;
}

QList<ScannedMediaItem> PanelModel::selectedDeletableItems() const {
    QList<ScannedMediaItem> items;
    for (const ChecklistRow& row : m_checklist->rows()) {
        // A row is deletable when it is selected, is either uploaded or a junk or corrupt file,
        // and is not part of the current upload run.
        if (row.selected && (row.uploaded || row.item.isJunk || row.item.isCorrupt) && !isInUploadRun(row.item.id()))
            items.append(row.item);
    }
    return items;
}

// The checks run in priority order: sign-in, device, media, then selection.
QString PanelModel::syncButtonTitle() const {
    if (!m_authManager->isAuthenticated())
        return m_authManager->needsSignIn() ? m_loc->signInAgain() : m_loc->connectAccountFirst();
    if (m_session->detector().connectedDevices().isEmpty())
        return m_loc->insertDeviceFirst();
    // Empty rows are caught here because std::all_of is true on an empty range and would otherwise
    // report everything as synced.
    if (m_checklist->rows().isEmpty())
        return m_loc->noMediaFound();
    const QList<ScannedMediaItem> selected = selectedItems();
    if (selected.isEmpty()) {
        const bool allSynced = std::all_of(m_checklist->rows().cbegin(), m_checklist->rows().cend(),
                                           [](const ChecklistRow& row) { return row.uploaded; });
        return allSynced ? m_loc->allMediaSynced() : m_loc->selectFilesFirst();
    }
    return m_loc->startSyncTitle(int(selected.size()), formattedBytes(totalSizeBytes(selected)));
}

bool PanelModel::syncButtonEnabled() const {
    // Signed out, the button leads to the preferences, where the user signs in.
    if (!m_authManager->isAuthenticated())
        return true;
    // Signed in, the button also needs rows, a selection, and a selection that fits in Drive.
    return !m_checklist->rows().isEmpty() && !selectedItems().isEmpty() && driveSpaceMessage().isEmpty();
}

QString PanelModel::driveSpaceMessage() const {
    // No shortfall is reported while free space is unknown, while signed out, or during an upload.
    // With 5 GB free and 7 GB selected, the message shows both figures and the start button is
    // turned off.
    if (!m_driveFreeBytes || !m_authManager->isAuthenticated() || isUploading())
        return {};
    const qint64 needed = selectedBytes();
    if (needed <= *m_driveFreeBytes)
        return {};
    // A negative free value is shown as 0.
    return m_loc->driveSpaceShortfall(formattedBytes(std::max<qint64>(*m_driveFreeBytes, 0)), formattedBytes(needed));
}

void PanelModel::setDriveFreeBytes(std::optional<qint64> bytes) {
    // An unchanged value does not publish.
    if (m_driveFreeBytes == bytes)
        return;
    m_driveFreeBytes = bytes;
    publish();
}

QStringList PanelModel::selectedItemIdList() const {
    // The order of a QSet is unspecified, so the order of this list is arbitrary.
    return QStringList(selectedItemIds().cbegin(), selectedItemIds().cend());
}
QStringList PanelModel::uploadedItemIdList() const {
    return QStringList(uploadedItemIds().cbegin(), uploadedItemIds().cend());
}
bool PanelModel::isWaitingForDrive() const {
    return m_session->engine().isWaitingForDrive();
}
int PanelModel::retryInSeconds() const {
    return m_session->engine().retryInSeconds();
}
bool PanelModel::canRescan() const {
    return !isScanning() && !isUploading();
}
bool PanelModel::isUploading() const {
    return m_session->engine().isUploading();
}
bool PanelModel::isPaused() const {
    return m_session->engine().isPaused();
}
QVariant PanelModel::currentProgress() const {
    return m_session->engine().property("currentProgress");
}
QString PanelModel::targetFolder() const {
    return m_authManager->settings().getTargetFolder();
}
int PanelModel::minVideoSizeMB() const {
    // Settings values outside the int range are clamped, so a negative size reads as 0.
    return int(std::clamp<qint64>(m_authManager->settings().getMinVideoSizeMB(), 0, std::numeric_limits<int>::max()));
}

QVariantList PanelModel::storageCards() const {
    QVariantList cards;
    const QHash<QString, ScanResult>& results = volumeScanResults();
    for (const ConnectedDevice& device : m_session->detector().connectedDevices()) {
        const QString upperName = device.volumeName.toUpper();
        // The device says what it is; only where it cannot (a folder, tmpfs) does the label decide.
        auto removable = m_removable.constFind(device.id());
        if (removable == m_removable.cend())
            removable = m_removable.insert(device.id(), RemovableMedia::isRemovable(device.id()));
        const bool isExternal =
            removable->value_or(upperName.contains(QLatin1String("SD")) || upperName.contains(QLatin1String("CARD")));
        QVariantMap card{{QStringLiteral("id"), device.id()},
                         {QStringLiteral("displayName"), device.displayName()},
                         {QStringLiteral("volumeName"), device.volumeName},
                         {QStringLiteral("path"), device.id()},
                         {QStringLiteral("isExternal"), isExternal}};
        const auto it = results.constFind(device.id());
        const bool found = it != results.constEnd();
        card.insert(QStringLiteral("hasResult"), found);
        card.insert(QStringLiteral("itemCount"), found ? it->items.size() : 0);
        card.insert(QStringLiteral("totalSizeBytes"), found ? it->totalSizeBytes : 0);
        // A card never checked gets a default CardCheck: not running, progress 0, no verdict, so
        // verifySafe is false.
        const CardCheck check = m_cardChecks.value(device.id());
        // Not during an upload: the disk is busy and Drive is changing under the check.
        card.insert(QStringLiteral("canVerify"), found && !it->items.isEmpty() && !isUploading());
        card.insert(QStringLiteral("verifying"), check.running);
        card.insert(QStringLiteral("verifyProgress"), check.progress);
        card.insert(QStringLiteral("verifyText"), verifyTextOf(device.id()));
        card.insert(QStringLiteral("verifySafe"), !check.running && check.verdict && check.verdict->safeToFormat());
        addEjectState(card, device.id());
        cards.append(card);
    }
    return cards;
}

int PanelModel::connectedDeviceCount() const {
    return int(m_session->detector().connectedDevices().size());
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
    const auto& item = m_deletionPrompt->itemToDelete();
    // With no item pending, the text is empty.
    return item ? m_loc->singleDeleteVerifiedMsg(item->filename, formattedBytes(item->sizeBytes)) : QString();
}
QString PanelModel::batchDeleteMessage() const {
    const auto& items = m_deletionPrompt->itemsToBatchDelete();
    return m_loc->batchDeleteVerifiedMsg(int(items.size()), formattedBytes(totalSizeBytes(items)));
}
QString PanelModel::batchDeleteActionTitle() const {
    return m_loc->batchDeleteAction(int(m_deletionPrompt->itemsToBatchDelete().size()));
}
QString PanelModel::deletionCheckText() const {
    const CardCleaner& cleaner = m_session->cleaner();
    if (!cleaner.isChecking())
        return {};
    // The fraction is truncated to a whole percentage.
    return m_loc->deleteCheckProgress(int(cleaner.checkProgress() * 100));
}

QObject* PanelModel::detectorObject() const {
    return &detector();
}
QObject* PanelModel::uploadEngineObject() const {
    return &uploadEngine();
}
QObject* PanelModel::deletionHelperObject() const {
    return m_deletionPrompt;
}
QObject* PanelModel::authManagerObject() const {
    return m_authManager;
}
QObject* PanelModel::locObject() const {
    return m_loc;
}

// ---- scanning ----

void PanelModel::panelAppeared() {
    // Runs only once per model: later appearances neither rescan nor ask Drive again.
    if (m_appeared)
        return;
    m_appeared = true;
    m_session->rescanLater();
    refreshDriveSpace();
}

QCoro::Task<> PanelModel::refreshDriveSpace() {
    // The PanelModel may be destroyed while a request is awaited; self becomes null then, and no
    // member is touched afterwards.
    QPointer<PanelModel> self(this);
    const UploadAccount& account = m_session->account();
    if (!m_authManager->isAuthenticated() || !account.getValidAccessToken)
        co_return;
    std::optional<qint64> free;
    try {
        const QString token = co_await account.getValidAccessToken();
        if (!self)
            co_return;
        QCoro::Task<DriveAbout> asking = DriveAbout::fetch(token);
        const DriveAbout about = co_await asking;
        // With no storage limit the account is unlimited, so free stays nullopt. Usage over the
        // limit gives 0. A 15e9 limit with 12e9 used gives 3e9.
        if (about.storageLimit)
            free = std::max<qint64>(*about.storageLimit - about.storageUsage, 0);
    } catch (const TidemarkError&) {
        // Unknown: nothing is said, and the run asks again before it starts.
        co_return;
    }
    // After a TidemarkError the coroutine returned above, so the previously held value is kept.
    if (self)
        setDriveFreeBytes(free);
}

QCoro::Task<> PanelModel::scanAllConnectedVolumes() {
    QCoro::Task<> scan = m_session->rescan();
    co_await scan;
}

void PanelModel::logScan() const {
    // Returns before copying the device list and formatting each row when info logging is off.
    if (!lcPanel().isInfoEnabled())
        return;
    const QList<ConnectedDevice> devices = m_session->detector().connectedDevices();
    qCInfo(lcPanel).noquote() << "scan:" << devices.size() << "device(s)," << m_checklist->rows().size() << "item(s)";
    for (const ConnectedDevice& device : devices)
        qCInfo(lcPanel).noquote() << "device:" << device.id() << device.displayName();
    for (const ChecklistRow& row : m_checklist->rows())
        qCInfo(lcPanel).noquote() << "item:" << row.item.filename << ChecklistRules::badgeText(row, *m_loc);
}

void PanelModel::scanDeviceManually() {
    // The detector looks for volumes that are already mounted before the session schedules its
    // rescan.
    m_session->detector().scanExistingVolumes();
    m_session->rescanLater();
}

// ---- selection ----

void PanelModel::selectAllItems() {
    // Starts from the current selection, so selected ids without a row stay selected.
    QSet<QString> ids = selectedItemIds();
    for (const ChecklistRow& row : m_checklist->rows())
        ids.insert(row.item.id());
    m_session->setSelection(std::move(ids));
}

void PanelModel::deselectAllItems() {
    m_session->setSelection({});
}

void PanelModel::selectOnlyValidNewItems() {
    QSet<QString> ids;
    // Replaces the selection with the rows that are not uploaded, not junk and not corrupt.
    for (const ChecklistRow& row : m_checklist->rows()) {
        if (!row.uploaded && !row.item.isJunk && !row.item.isCorrupt)
            ids.insert(row.item.id());
    }
    m_session->setSelection(std::move(ids));
}

void PanelModel::selectOnlyUploadedItems() {
    QSet<QString> ids;
    for (const ScannedMediaItem& item : allUploadedItems())
        ids.insert(item.id());
    m_session->setSelection(std::move(ids));
}

void PanelModel::setItemSelected(const QString& itemId, bool selected) {
    // Nothing is redrawn here directly; the selection lives in the session.
    m_session->setSelected(itemId, selected);
}
