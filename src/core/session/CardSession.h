#pragma once

#include "drive/RetryPolicy.h"
#include "media/MediaScanner.h"
#include "media/ScanResult.h"
#include "session/CardCleaner.h"
#include "session/ItemStatusBook.h"
#include "upload/UploadAccount.h"
#include "upload/UploadEngine.h"
#include "upload/UploadRunOutcome.h"
#include "upload/VolumeVerdict.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class AuthManager;
class DeviceDetector;
class Ledger;
class MediaVerifier;

// The work on the connected cards, for any front end: it owns the detector, ledger, scanner, upload engine, verifier
// and cleaner, resolves the account once for all of them, and keeps what is known of every item (ItemStatusBook).
// It says nothing to the user: front ends word its signals and results.
class CardSession : public QObject {
    Q_OBJECT

public:
    // Anything left empty is the application's own.
    struct Parts {
        std::unique_ptr<DeviceDetector> detector;
        QString ledgerFilePath;
        AuthManager* authManager = nullptr;
        std::optional<UploadAccount> uploadAccount;
        // How the content checks of verifications and deletions meet Drive's transient failures.
        std::optional<RetryPolicy> checkRetryPolicy;
    };

    explicit CardSession(QObject* parent = nullptr);
    explicit CardSession(Parts parts, QObject* parent = nullptr);
    ~CardSession() override;

    DeviceDetector& detector() const { return *m_detector; }
    Ledger& ledger() const { return *m_ledger; }
    UploadEngine& engine() const { return *m_engine; }
    MediaVerifier& verifier() const { return *m_verifier; }
    CardCleaner& cleaner() const { return *m_cleaner; }
    AuthManager& authManager() const { return *m_authManager; }
    const UploadAccount& account() const { return m_account; }
    const ItemStatusBook& status() const { return m_book; }

    bool isScanning() const { return m_isScanning; }
    const QHash<QString, ScanResult>& scanResults() const { return m_results; }
    // Every item of the connected cards, card by card in the detector's order.
    QList<ScannedMediaItem> items() const;
    const ScannedMediaItem* item(const QString& id) const;
    // Current, queued or paused in the engine, or in a run that has not returned yet (a cancelled run still reads
    // its file until the chunk boundary): such an item's file must stay on the card.
    bool isInRun(const QString& id) const;
    bool isRunning() const { return m_book.isRunning(); }

    // Newest first within: new, synced, junk or corrupt (the panel's order while nothing uploads).
    QList<ScannedMediaItem> ordered(QList<ScannedMediaItem> items) const;
    // The selection (after a scan: every new usable item), ordered.
    QList<ScannedMediaItem> selectedItems() const;

    void setSelected(const QString& id, bool selected);
    void setSelection(QSet<QString> ids);

    // Scans every connected card; overlapping scans return with the newest one, whose results then stand.
    QCoro::Task<> rescan();
    // A rescan on the next turn of the event loop, after the caller published its own changes.
    void rescanLater();
    // One run over the items, in their order; items a check found not in Drive, and the `distrusted` ones, are looked
    // for in Drive by content instead of trusting the ledger.
    QCoro::Task<UploadRunOutcome> sync(QList<ScannedMediaItem> items, UploadEngine::ProgressCallback progress = {},
                                       QSet<QString> distrusted = {});
    // Stops the run at the next chunk boundary; its session stays for the next run to resume.
    void cancel();
    // Checks by content that the items are in Drive (dcimPath: also list the files no sync takes); what is not in
    // Drive is offered for sync.
    QCoro::Task<VolumeVerdict> verify(QString cardId, QList<ScannedMediaItem> items, QString dcimPath);
    // The whole card as scanned.
    QCoro::Task<VolumeVerdict> verify(QString cardId);
    // Deletes the items once Drive confirms them; what the check refused is offered for sync, the rest leaves the
    // lists, and the cards are scanned again.
    QCoro::Task<CardCleaner::Report> clean(QList<ScannedMediaItem> items);
    // Every synced item not in a run: what a clean-up of all synced files takes.
    QList<ScannedMediaItem> syncedItems() const;
    // After a deletion outside clean(): the items leave the lists and the cards are scanned again.
    void takeDeletion(const QSet<QString>& ids);
    // What the cleaner's check refused.
    void takeRefusals(const QList<CardCleaner::Kept>& kept);

Q_SIGNALS:
    void devicesChanged();
    void scanningChanged();
    // A scan published its results.
    void scanFinished();
    // Items came or went, or so many changed that every row is new.
    void itemListChanged();
    // What is known of these items changed (selection, synced, findings, run).
    void itemsChanged(const QSet<QString>& ids);
    // The engine's queue, current item, pause or completions changed.
    void runStateChanged();
    void progressChanged();
    void syncStarted();
    void syncEnded();
    void itemCompleted(const QString& itemId, const QString& filename, qint64 sizeBytes, bool skipped);

private:
    QCoro::Task<> newestScanFinished();
    void setScanning(bool scanning);
    void publishChanged(const QSet<QString>& ids);
    void rebuildIndex();
    ItemStatusBook::LedgerMatch ledgerMatch(const ScannedMediaItem& item) const;

    std::unique_ptr<DeviceDetector> m_detector;
    AuthManager* m_authManager;
    // The engine and the verifier record into the ledger, so it must outlive them.
    std::unique_ptr<Ledger> m_ledger;
    UploadAccount m_account;
    std::unique_ptr<UploadEngine> m_engine;
    std::unique_ptr<MediaVerifier> m_verifier;
    std::unique_ptr<CardCleaner> m_cleaner;
    MediaScanner m_scanner;
    ItemStatusBook m_book;
    QHash<QString, ScanResult> m_results;
    QHash<QString, ScannedMediaItem> m_itemsById;
    bool m_isScanning = false;
    quint64 m_scanGeneration = 0;
    QSet<QString> m_skipped; // of the run in progress, until their completion
};
