#pragma once

#include "drive/RetryPolicy.h"
#include "media/MediaScanner.h"
#include "media/ScanResult.h"
#include "panel/ChecklistRules.h"
#include "panel/MediaChecklistModel.h"
#include "session/MediaDeletionHelper.h"
#include "upload/UploadAccount.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class AuthManager;
class DesktopNotifier;
class DeviceDetector;
class Ledger;
class LocalizationManager;
class MediaVerifier;
struct VolumeVerdict;
class UploadEngine;

// The state and actions of the drop-down panel: it scans every connected DJI volume, keeps one merged checklist
// in panel order with badges and row actions, preselects what is new and usable, starts and steers syncs and
// deletes synced or junk files. Each panel owns its detector, scanner, ledger, engine and deletion helper.
class PanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QStringList selectedItemIds READ selectedItemIdList NOTIFY selectionChanged)
    Q_PROPERTY(QStringList uploadedItemIds READ uploadedItemIdList NOTIFY uploadedItemIdsChanged)
    // Empty when there is none.
    Q_PROPERTY(QString uploadErrorMessage READ uploadErrorMessage NOTIFY messagesChanged)
    Q_PROPERTY(QString uploadSuccessMessage READ uploadSuccessMessage NOTIFY messagesChanged)
    // The last deletion failure, or what a deletion kept and why, until the next deletion request or sync.
    Q_PROPERTY(QString deleteErrorNotice READ deleteErrorNotice NOTIFY messagesChanged)
    // While a deletion asks Drive about its files: the progress text; empty otherwise.
    Q_PROPERTY(QString deletionCheckText READ deletionCheckText NOTIFY messagesChanged)

    Q_PROPERTY(MediaChecklistModel* checklist READ checklist CONSTANT)
    // One map per connected device: id, displayName, volumeName, path, isExternal, hasResult, itemCount,
    // totalSizeBytes; and of its "safe to format" check: canVerify, verifying, verifyProgress (0 to 1), verifyText
    // (the verdict or the progress, empty before the first check), verifySafe.
    Q_PROPERTY(QVariantList storageCards READ storageCards NOTIFY checklistChanged)
    Q_PROPERTY(int connectedDeviceCount READ connectedDeviceCount NOTIFY checklistChanged)
    Q_PROPERTY(int totalItemCount READ totalItemCount NOTIFY checklistChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY checklistChanged)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY checklistChanged)
    Q_PROPERTY(int selectedDeletableCount READ selectedDeletableCount NOTIFY checklistChanged)
    Q_PROPERTY(qint64 selectedDeletableBytes READ selectedDeletableBytes NOTIFY checklistChanged)
    Q_PROPERTY(int uploadedCount READ uploadedCount NOTIFY checklistChanged)
    Q_PROPERTY(qint64 uploadedBytes READ uploadedBytes NOTIFY checklistChanged)
    Q_PROPERTY(QString syncButtonTitle READ syncButtonTitle NOTIFY checklistChanged)
    Q_PROPERTY(bool syncButtonEnabled READ syncButtonEnabled NOTIFY checklistChanged)
    Q_PROPERTY(bool canRescan READ canRescan NOTIFY checklistChanged)
    // The engine's run state, for the dashboard and the run controls.
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY checklistChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY checklistChanged)
    // An UploadProgressState, or null before the first snapshot of a run.
    Q_PROPERTY(QVariant currentProgress READ currentProgress NOTIFY checklistChanged)
    // The run waits for Google Drive to answer again; the seconds left when read.
    Q_PROPERTY(bool isWaitingForDrive READ isWaitingForDrive NOTIFY checklistChanged)
    Q_PROPERTY(int retryInSeconds READ retryInSeconds NOTIFY checklistChanged)
    // "Drive has X free; the selection needs Y" while the selection does not fit (the start is off), else empty.
    Q_PROPERTY(QString driveSpaceMessage READ driveSpaceMessage NOTIFY checklistChanged)
    // The account's sync settings shown by the idle dashboard.
    Q_PROPERTY(QString targetFolder READ targetFolder NOTIFY settingsChanged)
    Q_PROPERTY(int minVideoSizeMB READ minVideoSizeMB NOTIFY settingsChanged)
    // Texts of the two confirmation dialogs, built when read.
    Q_PROPERTY(QString singleDeleteMessage READ singleDeleteMessage NOTIFY deletionRequestChanged)
    Q_PROPERTY(QString batchDeleteMessage READ batchDeleteMessage NOTIFY deletionRequestChanged)
    Q_PROPERTY(QString batchDeleteActionTitle READ batchDeleteActionTitle NOTIFY deletionRequestChanged)
    // The question asked before quitting stops a running upload.
    Q_PROPERTY(bool showQuitConfirm READ showQuitConfirm WRITE setShowQuitConfirm NOTIFY showQuitConfirmChanged)

    Q_PROPERTY(QObject* detector READ detectorObject CONSTANT)
    Q_PROPERTY(QObject* uploadEngine READ uploadEngineObject CONSTANT)
    Q_PROPERTY(QObject* deletionHelper READ deletionHelperObject CONSTANT)
    Q_PROPERTY(QObject* authManager READ authManagerObject CONSTANT)
    Q_PROPERTY(QObject* loc READ locObject CONSTANT)

public:
    // What the panel is built on; anything left empty is the application's own.
    struct Services {
        std::unique_ptr<DeviceDetector> detector;
        QString ledgerFilePath;
        AuthManager* authManager = nullptr;
        LocalizationManager* loc = nullptr;
        std::optional<UploadAccount> uploadAccount;
        DesktopNotifier* notifier = nullptr;
        // How the content checks of verifications and deletions meet Drive's transient failures.
        std::optional<RetryPolicy> checkRetryPolicy;
    };

    explicit PanelModel(QObject* parent = nullptr);
    explicit PanelModel(Services services, QObject* parent = nullptr);
    ~PanelModel() override;

    DeviceDetector& detector() const { return *m_detector; }
    Ledger& ledger() const { return *m_ledger; }
    UploadEngine& uploadEngine() const { return *m_uploadEngine; }
    MediaDeletionHelper& deletionHelper() const { return *m_deletionHelper; }
    MediaVerifier& verifier() const { return *m_verifier; }
    MediaChecklistModel* checklist() const { return m_checklist; }

    // Published state.
    bool isScanning() const { return m_isScanning; }
    const QHash<QString, ScanResult>& volumeScanResults() const { return m_volumeScanResults; }
    const QSet<QString>& selectedItemIds() const { return m_selectedItemIds; }
    const QSet<QString>& uploadedItemIds() const { return m_uploadedItemIds; }
    // What a content check (a deletion's or a card's verification) found of items the ledger took for synced: no copy
    // in Drive, or one that differs. Such items show why, are offered for sync and are never again taken for synced
    // by name and size, until they are uploaded.
    const QHash<QString, BadgeKind>& driveFindings() const { return m_driveFindings; }
    // Items the ledger knows by name and size only from uploads made with another Google account.
    const QSet<QString>& nameMatchItemIds() const { return m_nameMatchItemIds; }
    QString uploadErrorMessage() const { return m_uploadErrorMessage.value_or(QString()); }
    QString uploadSuccessMessage() const { return m_uploadSuccessMessage.value_or(QString()); }
    const std::optional<QString>& uploadErrorMessageValue() const { return m_uploadErrorMessage; }
    const std::optional<QString>& uploadSuccessMessageValue() const { return m_uploadSuccessMessage; }
    QString deleteErrorNotice() const { return m_deleteErrorNotice; }
    QString deletionCheckText() const;

    // Derived lists, computed when read.
    QList<ScannedMediaItem> allScannedItems() const;
    QList<ScannedMediaItem> selectedItems() const;
    QList<ScannedMediaItem> allUploadedItems() const;
    QList<ScannedMediaItem> selectedDeletableItems() const;
    int itemSortRank(const ScannedMediaItem& item) const;
    bool isUploaded(const QString& itemId) const;
    // Current, queued or paused in the engine, or in a run that has not returned yet (a cancelled run still
    // reads its file until the chunk boundary): such an item's file must stay on the card.
    bool isInUploadRun(const QString& itemId) const;
    ChecklistRow rowFor(const ScannedMediaItem& item) const;
    EngineQueueView engineView() const;

    QString syncButtonTitle() const;
    bool syncButtonEnabled() const;
    QString driveSpaceMessage() const;
    // Free bytes in Drive as last asked (none: unknown or unlimited). Asked when the panel appears, after a sign-in
    // and after each run.
    std::optional<qint64> driveFreeBytes() const { return m_driveFreeBytes; }
    void setDriveFreeBytes(std::optional<qint64> bytes);
    QCoro::Task<> refreshDriveSpace();

    // Rescans every connected volume and rebuilds the results, the uploaded set and the selection.
    QCoro::Task<> scanAllConnectedVolumes();
    // After a deletion: drops the items from the lists, reports the freed space and rescans.
    void handleItemsDeleted(const QSet<QString>& itemIds, qint64 freedBytes);

    // Actions of the view.
    Q_INVOKABLE void panelAppeared();
    Q_INVOKABLE void selectAllItems();
    Q_INVOKABLE void deselectAllItems();
    Q_INVOKABLE void selectOnlyValidNewItems();
    Q_INVOKABLE void selectOnlyUploadedItems();
    Q_INVOKABLE void setItemSelected(const QString& itemId, bool selected);
    Q_INVOKABLE void startSyncSelectedItems();
    Q_INVOKABLE void performRowAction(const QString& itemId);
    Q_INVOKABLE void cancelUpload();
    Q_INVOKABLE void pauseUpload();
    Q_INVOKABLE void resumeUpload();
    Q_INVOKABLE void requestCleanSelected();
    Q_INVOKABLE void requestCleanAllSynced();
    Q_INVOKABLE void confirmSingleDelete();
    Q_INVOKABLE void confirmBatchDelete();
    Q_INVOKABLE void scanDeviceManually();
    // Checks by content that every media item of the card is in Drive; the verdict shows on the card, and the items
    // not in Drive become selected for sync. One card at a time.
    Q_INVOKABLE void verifyCard(const QString& cardId);
    // The last verdict of a card, if it has one.
    std::optional<VolumeVerdict> cardVerdict(const QString& cardId) const;
    Q_INVOKABLE void openPreferences();
    // Quit: at once when nothing uploads, otherwise after the user confirmed; the run then stops at its next
    // chunk boundary (its resumable session kept) and quitRequested follows once it returned.
    Q_INVOKABLE void requestQuit();
    Q_INVOKABLE void confirmQuit();
    bool showQuitConfirm() const { return m_showQuitConfirm; }
    // A run started by startSyncSelectedItems() has not returned yet.
    bool isSyncRunning() const { return !m_runItemIds.isEmpty(); }
    void setShowQuitConfirm(bool show);

    // Formatting for the view.
    Q_INVOKABLE QString formattedBytes(qint64 bytes) const;
    Q_INVOKABLE QString formattedSpeed(double bytesPerSecond) const;
    // seconds: a number, or null for none.
    Q_INVOKABLE QString formattedETA(const QVariant& seconds) const;

Q_SIGNALS:
    void isScanningChanged();
    void selectionChanged();
    void uploadedItemIdsChanged();
    void volumeScanResultsChanged();
    void messagesChanged();
    void checklistChanged();
    void deletionRequestChanged();
    void settingsChanged();
    // The app shows the preferences window (or brings it to the front).
    void preferencesRequested();
    // A scan published its results.
    void scanFinished();
    // A sync started by startSyncSelectedItems() has ended and its messages are set.
    void syncFinished();
    void showQuitConfirmChanged();
    // The application should end now.
    void quitRequested();

private:
    QCoro::Task<> newestScanFinished();
    QCoro::Task<> runSync(QList<ScannedMediaItem> items);
    QCoro::Task<> executeSingleDelete(ScannedMediaItem item);
    QCoro::Task<> executeBatchDelete(QList<ScannedMediaItem> items);
    void rescanLater();
    void setIsScanning(bool scanning);
    void setSelectedItemIds(QSet<QString> ids);
    void setUploadedItemIds(QSet<QString> ids);
    void setMessages(std::optional<QString> error, std::optional<QString> success);
    void handleSingleFileCompleted(const QString& itemId);
    void handleItemsKept(const QList<MediaDeletionHelper::Kept>& kept);
    // Items a check found not in Drive (notInDrive) or different (driveCopyDiffers): shown so, offered for sync.
    void takeInFindings(const QHash<QString, BadgeKind>& findings);
    // The badge overrides of the rows: the findings and the name matches.
    QHash<QString, BadgeKind> rowFindings() const;
    bool isDistrusted(const QString& itemId) const;
    QCoro::Task<> runVerification(QString cardId, QList<ScannedMediaItem> items);
    void takeInVerdict(const QString& cardId, const VolumeVerdict& verdict);
    QString verifyTextOf(const QString& cardId) const;
    // Rows whose files another process or panel recorded in the ledger since the scan.
    void takeInLedgerRecords();
    // The items whose files may go now; tells the user about the others.
    QList<ScannedMediaItem> withoutItemsInUploadRun(QList<ScannedMediaItem> items);
    void refresh();
    void logScan() const;
    // A desktop notice when Google refused the sign-in.
    void announceSignInNeeded();

    QStringList selectedItemIdList() const { return QStringList(m_selectedItemIds.cbegin(), m_selectedItemIds.cend()); }
    QStringList uploadedItemIdList() const { return QStringList(m_uploadedItemIds.cbegin(), m_uploadedItemIds.cend()); }
    QVariantList storageCards() const;
    int connectedDeviceCount() const;
    int totalItemCount() const { return int(m_checklist->rows().size()); }
    int selectedCount() const { return int(selectedItems().size()); }
    qint64 selectedBytes() const;
    int selectedDeletableCount() const { return int(selectedDeletableItems().size()); }
    qint64 selectedDeletableBytes() const;
    int uploadedCount() const { return int(allUploadedItems().size()); }
    qint64 uploadedBytes() const;
    bool canRescan() const;
    bool isUploading() const;
    bool isPaused() const;
    bool isWaitingForDrive() const;
    int retryInSeconds() const;
    QVariant currentProgress() const;
    QString targetFolder() const;
    int minVideoSizeMB() const;
    QString singleDeleteMessage() const;
    QString batchDeleteMessage() const;
    QString batchDeleteActionTitle() const;
    QObject* detectorObject() const;
    QObject* uploadEngineObject() const;
    QObject* deletionHelperObject() const;
    QObject* authManagerObject() const;
    QObject* locObject() const;

    std::unique_ptr<DeviceDetector> m_detector;
    AuthManager* m_authManager;
    LocalizationManager* m_loc;
    DesktopNotifier* m_notifier;
    // The engine records into the panel's ledger, so the ledger must outlive it.
    std::unique_ptr<Ledger> m_ledger;
    std::unique_ptr<UploadEngine> m_uploadEngine;
    MediaScanner m_scanner;
    std::unique_ptr<MediaDeletionHelper> m_deletionHelper;
    std::unique_ptr<MediaVerifier> m_verifier;
    MediaChecklistModel* m_checklist;

    QHash<QString, ScanResult> m_volumeScanResults;
    bool m_isScanning = false;
    QSet<QString> m_selectedItemIds;
    // Scans overlap (mounts, manual rescans, the end of a sync); only the newest one publishes.
    quint64 m_scanGeneration = 0;
    QSet<QString> m_uploadedItemIds;
    QSet<QString> m_nameMatchItemIds;
    QHash<QString, BadgeKind> m_driveFindings;
    struct CardCheck {
        bool running = false;
        double progress = 0;
        std::shared_ptr<VolumeVerdict> verdict;
    };
    QHash<QString, CardCheck> m_cardChecks;
    std::optional<QString> m_uploadErrorMessage;
    std::optional<QString> m_uploadSuccessMessage;
    QString m_deleteErrorNotice;
    bool m_appeared = false;
    // The items of the sync run in progress, until the run returns.
    QSet<QString> m_runItemIds;
    bool m_showQuitConfirm = false;
    std::optional<qint64> m_driveFreeBytes;
    UploadAccount m_account;
    bool m_quitAfterRun = false;
};
