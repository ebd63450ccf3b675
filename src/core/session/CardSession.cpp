/*
 * Runs the work on the connected cards: scanning, syncing, verifying and cleaning, with the parts
 * it owns and one account resolved for all of them. Scan results are kept per card id, with a flat
 * index of items by id beside them. The ItemStatusBook holds each item's state. Each change to the
 * book returns the ids it touched, and publishChanged turns them into itemsChanged. Rescans are
 * numbered by generation: a scan overtaken by a newer one publishes nothing and waits for the
 * newest to finish. Engine, ledger, detector and account signals feed the book and schedule
 * rescans.
 */
#include "session/CardSession.h"

#include "account/AuthManager.h"
#include "account/SyncSettings.h"
#include "ledger/Ledger.h"
#include "media/DeviceDetector.h"
#include "upload/MediaVerifier.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// 2^20 bytes; a threshold in MB is multiplied by it to give the scanner a byte count.
constexpr qint64 bytesPerMB = 1048576;

} // namespace

CardSession::CardSession(QObject* parent) : CardSession(Parts{}, parent) {}

// Each part left empty in Parts is replaced by the application's default. Members are initialized
// in header declaration order, and later initializers read earlier members: the account reads
// m_authManager, and the engine and verifier read m_ledger and m_account.
CardSession::CardSession(Parts parts, QObject* parent)
    : QObject(parent), m_detector(parts.detector ? std::move(parts.detector) : std::make_unique<DeviceDetector>()),
      m_authManager(parts.authManager ? parts.authManager : &AuthManager::shared()),
      m_ledger(
          std::make_unique<Ledger>(parts.ledgerFilePath.isEmpty() ? Ledger::defaultFilePath() : parts.ledgerFilePath)),
      m_account(parts.uploadAccount ? std::move(*parts.uploadAccount) : UploadAccount::fromAuthManager(*m_authManager)),
      m_engine(std::make_unique<UploadEngine>(m_ledger.get(), m_account)),
      m_verifier(
          std::make_unique<MediaVerifier>(m_ledger.get(), m_account, parts.checkRetryPolicy.value_or(RetryPolicy()))),
      m_cleaner(std::make_unique<CardCleaner>()) {
    // The cleaner gets the session's verifier, which the session still owns and destroys.
    m_cleaner->setVerifier(m_verifier.get());
    // Views learn of the change at once, while the rescan waits for the next event-loop turn.
    connect(m_detector.get(), &DeviceDetector::connectedDevicesChanged, this, [this] {
        Q_EMIT devicesChanged();
        rescanLater();
    });
    // Records of another account stop counting as synced here: the badges and the preselection follow at once.
    m_ledger->setAccountId(m_authManager->accountId());
    connect(m_authManager, &AuthManager::accountIdChanged, this, [this] {
        m_ledger->setAccountId(m_authManager->accountId());
        rescanLater();
    });
    // A file synced by a CLI or another panel shows as synced here without a rescan.
    connect(m_ledger.get(), &Ledger::entriesChanged, this, [this] {
        // Only the items currently listed are looked up again, so the ledger lookup sees the same
        // account the last scan used.
        publishChanged(m_book.takeLedgerChange(items(), [this](const ScannedMediaItem& i) { return ledgerMatch(i); }));
    });

    UploadEngine* engine = m_engine.get();
    // Six separate engine state signals are folded into one runStateChanged, so views watch a
    // single signal.
    for (auto signal : {&UploadEngine::isUploadingChanged, &UploadEngine::isPausedChanged,
                        &UploadEngine::currentUploadingItemIdChanged, &UploadEngine::queuedItemIdsChanged,
                        &UploadEngine::pausedItemIdsChanged, &UploadEngine::completedItemIdsChanged})
        connect(engine, signal, this, &CardSession::runStateChanged);
    connect(engine, &UploadEngine::currentProgressChanged, this, &CardSession::progressChanged);
    // The engine names the items it found in Drive already just before their completion.
    connect(engine, &UploadEngine::itemSkipped, this,
            [this](const QString& id, const QString&) { m_skipped.insert(id); });
    // m_skipped.remove(id) both reports whether the engine skipped the item and drops its entry,
    // so each id is flagged at most once.
    connect(engine, &UploadEngine::itemCompleted, this,
            [this](const QString& id, const QString& filename, qint64 sizeBytes) {
                publishChanged(m_book.takeCompletion(id));
                Q_EMIT itemCompleted(id, filename, sizeBytes, m_skipped.remove(id));
            });
    connect(engine, &UploadEngine::itemDeferred, this,
            [this](const QString& id, const QString&, const QString&) { publishChanged(m_book.takeDeferral(id)); });
}

CardSession::~CardSession() = default;

// Walks the detector's current devices rather than m_results, so a card that was unplugged after
// its scan contributes nothing here. The list is sized from the index, which counts every scanned
// card.
QList<ScannedMediaItem> CardSession::items() const {
    QList<ScannedMediaItem> all;
    all.reserve(m_itemsById.size());
    for (const ConnectedDevice& device : m_detector->connectedDevices()) {
        const auto it = m_results.constFind(device.id());
        if (it != m_results.constEnd())
            all.append(it->items);
    }
    return all;
}

// The pointer points into m_itemsById and stays valid only until the index next changes, by a
// rescan or takeDeletion.
const ScannedMediaItem* CardSession::item(const QString& id) const {
    const auto it = m_itemsById.constFind(id);
    return it == m_itemsById.constEnd() ? nullptr : &*it;
}

bool CardSession::isInRun(const QString& id) const {
    const UploadEngine& engine = *m_engine;
    // The queue holds only items of the run, which the book knows.
    return engine.currentUploadingItemId() == id || engine.pausedItemIds().contains(id) || m_book.isInRun(id);
}

// Rank 0 is a new usable item, 1 is synced, and 2 is junk or corrupt; synced is tested first, so a
// synced junk file ranks 1. Within a rank the later creationDate comes first, and stable_sort
// keeps the input order for equal dates.
QList<ScannedMediaItem> CardSession::ordered(QList<ScannedMediaItem> items) const {
    const auto rank = [this](const ScannedMediaItem& i) {
        if (m_book.isSynced(i.id()))
            return 1;
        return i.isJunk || i.isCorrupt ? 2 : 0;
    };
    std::stable_sort(items.begin(), items.end(), [&rank](const ScannedMediaItem& a, const ScannedMediaItem& b) {
        const int ra = rank(a);
        const int rb = rank(b);
        return ra != rb ? ra < rb : a.creationDate > b.creationDate;
    });
    return items;
}

QList<ScannedMediaItem> CardSession::selectedItems() const {
    QList<ScannedMediaItem> selected = items();
    selected.removeIf([this](const ScannedMediaItem& i) { return !m_book.isSelected(i.id()); });
    return ordered(std::move(selected));
}

void CardSession::setSelected(const QString& id, bool selected) {
    publishChanged(m_book.setSelected(id, selected));
}

void CardSession::setSelection(QSet<QString> ids) {
    publishChanged(m_book.setSelection(std::move(ids)));
}

// An empty set emits nothing, so callers can pass any book result straight through.
void CardSession::publishChanged(const QSet<QString>& ids) {
    if (!ids.isEmpty())
        Q_EMIT itemsChanged(ids);
}

// Built from every result in m_results, including cards no longer connected. If an id repeats, the
// last insert replaces the earlier one.
void CardSession::rebuildIndex() {
    m_itemsById.clear();
    for (const ScanResult& result : std::as_const(m_results)) {
        for (const ScannedMediaItem& item : result.items)
            m_itemsById.insert(item.id(), item);
    }
}

// A record of this account takes precedence over one of another account for the same file.
ItemStatusBook::LedgerMatch CardSession::ledgerMatch(const ScannedMediaItem& item) const {
    if (m_ledger->isUploaded(item.filename, item.sizeBytes, item.modificationDate))
        return ItemStatusBook::LedgerMatch::synced;
    if (m_ledger->isUploadedWithAnotherAccount(item.filename, item.sizeBytes, item.modificationDate))
        return ItemStatusBook::LedgerMatch::otherAccount;
    return ItemStatusBook::LedgerMatch::none;
}

void CardSession::setScanning(bool scanning) {
    if (scanning == m_isScanning)
        return;
    m_isScanning = scanning;
    Q_EMIT scanningChanged();
}

// ---- scanning ----

void CardSession::rescanLater() {
    // With this as the timer's context, the call is dropped if the session is destroyed before the
    // event loop gets to it.
    QTimer::singleShot(0, this, [this] { rescan(); });
}

// An overtaken scan returns with the newest one, so whoever awaits a scan sees current results.
QCoro::Task<> CardSession::newestScanFinished() {
    // A waiter that comes after scanning has already ended returns at once instead of waiting for
    // a scan that will not come.
    if (!m_isScanning)
        co_return;
    auto finished = qCoro(this, &CardSession::scanFinished);
    co_await finished;
}

// Each call takes a new generation number. After every suspension it checks that it is still the
// newest scan. If it is not, it waits for the newest to finish and returns without publishing. The
// QPointer stops the coroutine if the session is destroyed while it waits.
QCoro::Task<> CardSession::rescan() {
    QPointer<CardSession> self(this);
    const quint64 generation = ++m_scanGeneration;
    setScanning(true);
    const QList<ConnectedDevice> devices = m_detector->connectedDevices();
    // With no card connected, everything is cleared and both signals are sent at once, without
    // waiting for the ledger or the account.
    if (devices.isEmpty()) {
        m_results.clear();
        m_itemsById.clear();
        m_book.takeNoCards();
        Q_EMIT itemListChanged();
        setScanning(false);
        Q_EMIT scanFinished();
        co_return;
    }
    // Beyond 2^43 MB the byte count would not fit; nothing that large is a real threshold.
    const qint64 minVideoSizeMB =
        std::clamp<qint64>(m_authManager->settings().getMinVideoSizeMB(), 0, (qint64(1) << 43) - 1);
    // For example, a setting of 100 gives 104857600 bytes. Negative settings are clamped to 0.
    const qint64 minVideoSizeBytes = minVideoSizeMB * bytesPerMB;

    // Ledger lookups in takeScan need its records in memory.
    co_await m_ledger->waitUntilLoaded();
    // Which records count depends on who is signed in, known once the account store is read.
    if (self)
        co_await m_authManager->ready();
    if (!self)
        co_return;
    // Set again here because the account id read in the constructor may have been from before the
    // account store was ready.
    m_ledger->setAccountId(m_authManager->accountId());
    if (generation != m_scanGeneration) {
        co_await newestScanFinished();
        co_return;
    }
    // Collected in locals, so a scan abandoned partway leaves m_results and the book as they were.
    QHash<QString, ScanResult> results;
    QList<ScannedMediaItem> scanned;
    for (const ConnectedDevice& device : devices) {
        // Named first: g++ 12 destroys temporaries inside a co_await expression twice.
        QCoro::Task<ScanResult> scan = m_scanner.scan(device.dcimURL, minVideoSizeBytes);
        ScanResult result = co_await scan;
        if (!self)
            co_return;
        if (generation != m_scanGeneration) {
            co_await newestScanFinished();
            co_return;
        }
        scanned.append(result.items);
        results.insert(device.id(), std::move(result));
    }
    // Results, index and book are all updated before the signals. Listeners to itemListChanged and
    // scanFinished therefore read a consistent state, and itemListChanged stands for every row, so
    // takeScan's changed ids are not published separately.
    m_results = std::move(results);
    rebuildIndex();
    m_book.takeScan(scanned, [this](const ScannedMediaItem& i) { return ledgerMatch(i); });
    Q_EMIT itemListChanged();
    setScanning(false);
    Q_EMIT scanFinished();
}

// ---- syncing ----

QCoro::Task<UploadRunOutcome> CardSession::sync(QList<ScannedMediaItem> items, UploadEngine::ProgressCallback progress,
                                                QSet<QString> distrusted) {
    // The book marks the items as in the run before the engine starts, so isInRun protects their
    // files from the first moment. m_skipped starts empty for this run.
    QPointer<CardSession> self(this);
    m_book.runStarted(items);
    m_skipped.clear();
    // Every item with a check's finding is distrusted as well, so the engine looks for it in Drive
    // by content instead of taking the ledger's word.
    const QHash<QString, DriveFinding>& findings = m_book.findings();
    for (auto it = findings.cbegin(); it != findings.cend(); ++it)
        distrusted.insert(it.key());
    m_engine->setLedgerDistrusted(std::move(distrusted));
    QSet<QString> ids;
    for (const ScannedMediaItem& item : std::as_const(items))
        ids.insert(item.id());
    publishChanged(ids);
    Q_EMIT syncStarted();
    QCoro::Task<UploadRunOutcome> run = runUpload(*m_engine, std::move(items), std::move(progress));
    const UploadRunOutcome outcome = co_await run;
    // If the session is gone, the outcome is still returned, but no book update or signal follows.
    if (!self)
        co_return outcome;
    // runEnded returns every id of the run, so all their rows redraw once the in-run mark goes.
    publishChanged(m_book.runEnded());
    Q_EMIT syncEnded();
    co_return outcome;
}

void CardSession::cancel() {
    m_engine->cancel();
}

// ---- verifying ----

QCoro::Task<VolumeVerdict> CardSession::verify(QString cardId) {
    // If no connected device has this id, dcim stays empty. m_results.value gives an empty item
    // list for a card that was never scanned.
    QString dcim;
    for (const ConnectedDevice& device : m_detector->connectedDevices()) {
        if (device.id() == cardId)
            dcim = device.dcimPath();
    }
    const QList<ScannedMediaItem> onCard = m_results.value(cardId).items;
    QCoro::Task<VolumeVerdict> check = verify(std::move(cardId), onCard, std::move(dcim));
    co_return co_await check;
}

QCoro::Task<VolumeVerdict> CardSession::verify(QString cardId, QList<ScannedMediaItem> items, QString dcimPath) {
    QPointer<CardSession> self(this);
    QCoro::Task<VolumeVerdict> check = m_verifier->verifyVolume(cardId, std::move(items), std::move(dcimPath));
    const VolumeVerdict verdict = co_await check;
    if (!self)
        co_return verdict;
    // What is not in Drive is offered for sync: selected, and no longer taken for synced.
    QHash<QString, DriveFinding> findings;
    // A relative name in the verdict is joined to the card's path and cleaned to form an item id.
    // For example, "/Volumes/CARD" and "DCIM/100/A.MP4" give "/Volumes/CARD/DCIM/100/A.MP4". A
    // name in both lists ends as copyDiffers, because that insert comes second.
    const QDir volume(cardId);
    for (const QString& name : verdict.missing)
        findings.insert(QDir::cleanPath(volume.filePath(name)), DriveFinding::notInDrive);
    for (const QString& name : verdict.mismatched)
        findings.insert(QDir::cleanPath(volume.filePath(name)), DriveFinding::copyDiffers);
    // Junk Drive lacks is named by the verdict but not selected: a selected junk file turns the card's clean into
    // "Clean Selected", which would delete just what Drive does not hold.
    publishChanged(m_book.takeFindings(findings));
    co_return verdict;
}

// ---- cleaning ----

QList<ScannedMediaItem> CardSession::syncedItems() const {
    // Items still in a run are left out because their files are being read.
    QList<ScannedMediaItem> synced = items();
    synced.removeIf([this](const ScannedMediaItem& i) { return !m_book.isSynced(i.id()) || isInRun(i.id()); });
    return synced;
}

// Refusals are recorded before the deletion, so the refused items keep their findings in the book
// when takeDeletion schedules the rescan. If the session is destroyed during the deletion, an
// empty report is returned.
QCoro::Task<CardCleaner::Report> CardSession::clean(QList<ScannedMediaItem> items) {
    QPointer<CardSession> self(this);
    QSet<QString> ids;
    for (const ScannedMediaItem& item : std::as_const(items))
        ids.insert(item.id());
    QCoro::Task<> deletion = m_cleaner->executeBatchDelete(std::move(items), {});
    co_await deletion;
    if (!self)
        co_return CardCleaner::Report{};
    const CardCleaner::Report report = m_cleaner->lastReport();
    takeRefusals(report.kept);
    // Every requested item but the kept ones leaves the list; the rescan brings back what is still on the card.
    for (const CardCleaner::Kept& kept : report.kept)
        ids.remove(kept.item.id());
    // When every item was kept, nothing left the card, so neither the lists nor a rescan are
    // touched.
    if (!ids.isEmpty())
        takeDeletion(ids);
    co_return report;
}

// Only notInDrive, differs and changedOnCard become findings. A kept item with any other reason
// changes nothing in the book.
void CardSession::takeRefusals(const QList<CardCleaner::Kept>& kept) {
    QHash<QString, DriveFinding> findings;
    for (const CardCleaner::Kept& k : kept) {
        if (k.reason == ContentCheck::Result::notInDrive)
            findings.insert(k.item.id(), DriveFinding::notInDrive);
        else if (k.reason == ContentCheck::Result::differs || k.reason == ContentCheck::Result::changedOnCard)
            findings.insert(k.item.id(), DriveFinding::copyDiffers);
    }
    publishChanged(m_book.takeFindings(findings));
}

// The book, the per-card results and the index drop the ids before itemListChanged, so views never
// see a deleted item. The rescan then restores anything still on the card.
void CardSession::takeDeletion(const QSet<QString>& ids) {
    m_book.takeDeletion(ids);
    for (ScanResult& result : m_results)
        result = result.without(ids);
    for (const QString& id : ids)
        m_itemsById.remove(id);
    Q_EMIT itemListChanged();
    rescanLater();
}
