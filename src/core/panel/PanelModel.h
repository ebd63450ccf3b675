#pragma once

#include "drive/RetryPolicy.h"
#include "media/ScanResult.h"
#include "panel/ChecklistRules.h"
#include "panel/DeletionPrompt.h"
#include "panel/MediaChecklistModel.h"
#include "platform/VolumeEjector.h"
#include "session/CardCleaner.h"
#include "session/CardSession.h"
#include "upload/UploadAccount.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class AuthManager;
class DesktopNotifier;
class DeviceDetector;
class Ledger;
class LocalizationManager;
class MediaVerifier;
class UploadEngine;

// The drop-down panel's view of a CardSession: one merged checklist in panel order with badges and row actions, the
// texts, messages and confirmations, and the actions of the view. Each property has its own change signal, emitted
// when its value changed; rows are redrawn only for the items that changed.
class PanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QStringList selectedItemIds READ selectedItemIdList NOTIFY selectionChanged)
    Q_PROPERTY(QStringList uploadedItemIds READ uploadedItemIdList NOTIFY uploadedItemIdsChanged)
    // Empty when there is none.
    Q_PROPERTY(QString uploadErrorMessage READ uploadErrorMessage NOTIFY uploadErrorMessageChanged)
    Q_PROPERTY(QString uploadSuccessMessage READ uploadSuccessMessage NOTIFY uploadSuccessMessageChanged)
    // The last deletion failure, or what a deletion kept and why, until the next deletion request or sync.
    Q_PROPERTY(QString deleteErrorNotice READ deleteErrorNotice NOTIFY deleteErrorNoticeChanged)
    // While a deletion asks Drive about its files: the progress text; empty otherwise.
    Q_PROPERTY(QString deletionCheckText READ deletionCheckText NOTIFY deletionCheckTextChanged)

    Q_PROPERTY(MediaChecklistModel* checklist READ checklist CONSTANT)
    // One map per connected device: id, displayName, volumeName, path, isExternal, hasResult, itemCount,
    // totalSizeBytes; and of its "safe to format" check: canVerify, verifying, verifyProgress (0 to 1), verifyText
    // (the verdict or the progress, empty before the first check), verifySafe.
    Q_PROPERTY(QVariantList storageCards READ storageCards NOTIFY storageCardsChanged)
    Q_PROPERTY(int connectedDeviceCount READ connectedDeviceCount NOTIFY connectedDeviceCountChanged)
    Q_PROPERTY(int totalItemCount READ totalItemCount NOTIFY totalItemCountChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY selectedBytesChanged)
    Q_PROPERTY(int selectedDeletableCount READ selectedDeletableCount NOTIFY selectedDeletableCountChanged)
    Q_PROPERTY(qint64 selectedDeletableBytes READ selectedDeletableBytes NOTIFY selectedDeletableBytesChanged)
    Q_PROPERTY(int uploadedCount READ uploadedCount NOTIFY uploadedCountChanged)
    Q_PROPERTY(qint64 uploadedBytes READ uploadedBytes NOTIFY uploadedBytesChanged)
    Q_PROPERTY(QString syncButtonTitle READ syncButtonTitle NOTIFY syncButtonTitleChanged)
    Q_PROPERTY(bool syncButtonEnabled READ syncButtonEnabled NOTIFY syncButtonEnabledChanged)
    Q_PROPERTY(bool canRescan READ canRescan NOTIFY canRescanChanged)
    // The engine's run state, for the dashboard and the run controls.
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    // An UploadProgressState, or null before the first snapshot of a run.
    Q_PROPERTY(QVariant currentProgress READ currentProgress NOTIFY currentProgressChanged)
    // The run waits for Google Drive to answer again; the seconds left when read.
    Q_PROPERTY(bool isWaitingForDrive READ isWaitingForDrive NOTIFY isWaitingForDriveChanged)
    Q_PROPERTY(int retryInSeconds READ retryInSeconds NOTIFY retryInSecondsChanged)
    // "Drive has X free; the selection needs Y" while the selection does not fit (the start is off), else empty.
    Q_PROPERTY(QString driveSpaceMessage READ driveSpaceMessage NOTIFY driveSpaceMessageChanged)
    // The account's sync settings shown by the idle dashboard.
    Q_PROPERTY(QString targetFolder READ targetFolder NOTIFY targetFolderChanged)
    Q_PROPERTY(int minVideoSizeMB READ minVideoSizeMB NOTIFY minVideoSizeMBChanged)
    // Texts of the two confirmation dialogs, built when read.
    Q_PROPERTY(QString singleDeleteMessage READ singleDeleteMessage NOTIFY singleDeleteMessageChanged)
    Q_PROPERTY(QString batchDeleteMessage READ batchDeleteMessage NOTIFY batchDeleteMessageChanged)
    Q_PROPERTY(QString batchDeleteActionTitle READ batchDeleteActionTitle NOTIFY batchDeleteActionTitleChanged)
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
        // Whether an inserted card is synced without a click (the machine's preference when empty).
        std::function<bool()> autoSyncOnInsert;
        // Unmounts and powers off the card at a mount point (UDisks2 when empty), and whether that service is there.
        std::function<QCoro::Task<VolumeEjector::Result>(QString mountPoint)> ejector;
        std::function<bool()> ejectAvailable;
    };

    explicit PanelModel(QObject* parent = nullptr);
    explicit PanelModel(Services services, QObject* parent = nullptr);
    ~PanelModel() override;

    CardSession& session() const { return *m_session; }
    DeviceDetector& detector() const { return m_session->detector(); }
    Ledger& ledger() const { return m_session->ledger(); }
    UploadEngine& uploadEngine() const { return m_session->engine(); }
    // The deletion questions; QML knows them as deletionHelper.
    DeletionPrompt& deletionPrompt() const { return *m_deletionPrompt; }
    MediaVerifier& verifier() const { return m_session->verifier(); }
    MediaChecklistModel* checklist() const { return m_checklist; }

    bool isScanning() const { return m_session->isScanning(); }
    const QHash<QString, ScanResult>& volumeScanResults() const { return m_session->scanResults(); }
    const QSet<QString>& selectedItemIds() const { return m_session->status().selected(); }
    const QSet<QString>& uploadedItemIds() const { return m_session->status().syncedByRecord(); }
    QString uploadErrorMessage() const { return m_uploadErrorMessage.value_or(QString()); }
    QString uploadSuccessMessage() const { return m_uploadSuccessMessage.value_or(QString()); }
    const std::optional<QString>& uploadErrorMessageValue() const { return m_uploadErrorMessage; }
    const std::optional<QString>& uploadSuccessMessageValue() const { return m_uploadSuccessMessage; }
    QString deleteErrorNotice() const { return m_deleteErrorNotice; }
    QString deletionCheckText() const;

    // In panel order, as the rows show them.
    QList<ScannedMediaItem> allScannedItems() const;
    QList<ScannedMediaItem> selectedItems() const;
    QList<ScannedMediaItem> allUploadedItems() const;
    QList<ScannedMediaItem> selectedDeletableItems() const;
    bool isUploaded(const QString& itemId) const { return m_session->status().isSynced(itemId); }
    bool isInUploadRun(const QString& itemId) const { return m_session->isInRun(itemId); }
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

    // Rescans every connected volume and rebuilds the results, the synced items and the selection.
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
    // A queued or paused item leaves the run (and the selection); the others go on.
    Q_INVOKABLE void removeFromQueue(const QString& itemId);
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

    // ---- inserted cards, the verdict notice and eject (PanelDevices.cpp) ----
    // Unmounts the card and powers its drive off; refused while a run or a check reads from it.
    Q_INVOKABLE void ejectCard(const QString& cardId);
    // A run or a check reads from the card now.
    bool isCardBusy(const QString& cardId) const;
    // The cards an eject is possible for, in the detector's order: id and volume name.
    QList<QPair<QString, QString>> ejectableCards() const;
    Q_INVOKABLE void openPreferences();
    // Quit: at once when nothing uploads, otherwise after the user confirmed; the run then stops at its next
    // chunk boundary (its resumable session kept) and quitRequested follows once it returned.
    Q_INVOKABLE void requestQuit();
    Q_INVOKABLE void confirmQuit();
    bool showQuitConfirm() const { return m_showQuitConfirm; }
    // A run started by startSyncSelectedItems() has not returned yet.
    bool isSyncRunning() const { return m_session->isRunning(); }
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
    void uploadErrorMessageChanged();
    void uploadSuccessMessageChanged();
    void deleteErrorNoticeChanged();
    void deletionCheckTextChanged();
    void storageCardsChanged();
    void connectedDeviceCountChanged();
    void totalItemCountChanged();
    void selectedCountChanged();
    void selectedBytesChanged();
    void selectedDeletableCountChanged();
    void selectedDeletableBytesChanged();
    void uploadedCountChanged();
    void uploadedBytesChanged();
    void syncButtonTitleChanged();
    void syncButtonEnabledChanged();
    void canRescanChanged();
    void isUploadingChanged();
    void isPausedChanged();
    void currentProgressChanged();
    void isWaitingForDriveChanged();
    void retryInSecondsChanged();
    void driveSpaceMessageChanged();
    void targetFolderChanged();
    void minVideoSizeMBChanged();
    void singleDeleteMessageChanged();
    void batchDeleteMessageChanged();
    void batchDeleteActionTitleChanged();
    void showQuitConfirmChanged();
    // The app shows the preferences window (or brings it to the front).
    void preferencesRequested();
    // A scan published its results.
    void scanFinished();
    // A sync started by startSyncSelectedItems() has ended and its messages are set.
    void syncFinished();
    // The application should end now.
    void quitRequested();
    // The user asked to see the panel (a notice's "Open").
    void panelRequested();

private:
    QCoro::Task<> runSync(QList<ScannedMediaItem> items);
    QCoro::Task<> executeSingleDelete(ScannedMediaItem item);
    QCoro::Task<> executeBatchDelete(QList<ScannedMediaItem> items);
    QCoro::Task<> runVerification(QString cardId);
    void setMessages(std::optional<QString> error, std::optional<QString> success);
    void setDeleteErrorNotice(QString notice);
    void addKeptNotice(const QList<CardCleaner::Kept>& kept);
    // The items whose files may go now; tells the user about the others.
    QList<ScannedMediaItem> withoutItemsInUploadRun(QList<ScannedMediaItem> items);
    // Every row anew, in panel order; then the properties.
    void refresh();
    // The rows of these items; the whole list when one of them moves.
    void refreshItems(const QSet<QString>& ids);
    // The uploading row's percentage and the progress property only: what a progress snapshot changes.
    void showProgress();
    // Emits the change signal of every property whose value changed since the last call.
    void publish();
    void logScan() const;
    // A desktop notice when Google refused the sign-in.
    void announceSignInNeeded();
    QString verifyTextOf(const QString& cardId) const;
    // PanelDevices.cpp
    void setupDeviceLifecycle(Services& services);
    void noteInsertedCards();
    void startQueuedAutoSync();
    QStringList cardsOf(const QList<ScannedMediaItem>& items) const;
    QCoro::Task<> announceVerdicts(QStringList cardIds, QString runSummary);
    QCoro::Task<> runEject(QString cardId, QString volumeName);
    void addEjectState(QVariantMap& card, const QString& cardId) const;

    QStringList selectedItemIdList() const;
    QStringList uploadedItemIdList() const;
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

    AuthManager* m_authManager;
    LocalizationManager* m_loc;
    DesktopNotifier* m_notifier;
    std::unique_ptr<CardSession> m_session;
    MediaChecklistModel* m_checklist;
    DeletionPrompt* m_deletionPrompt;
    // The last published value of each notifying property, by property index.
    QHash<int, QVariant> m_published;
    struct CardCheck {
        bool running = false;
        double progress = 0;
        std::shared_ptr<VolumeVerdict> verdict;
        QString contents; // of the card when the check started: contentsOf()
    };
    // The card's items with their sizes and times, as the last scan found them.
    QString contentsOf(const QString& cardId) const;
    void dropStaleVerdicts();
    void forgetMessagesOnInsert();
    QSet<QString> m_knownDevices;
    // Whether a connected card is removable media, as its device says (none: the device cannot tell).
    mutable QHash<QString, std::optional<bool>> m_removable;
    QHash<QString, CardCheck> m_cardChecks;
    std::optional<QString> m_uploadErrorMessage;
    std::optional<QString> m_uploadSuccessMessage;
    QString m_deleteErrorNotice;
    bool m_appeared = false;
    bool m_showQuitConfirm = false;
    std::optional<qint64> m_driveFreeBytes;
    bool m_quitAfterRun = false;
    // Still paused when the last run ran out of files: their rows offer Resume, which syncs them.
    QSet<QString> m_leftPaused;
    std::function<bool()> m_autoSyncOnInsert;
    std::function<QCoro::Task<VolumeEjector::Result>(QString)> m_ejector;
    std::function<bool()> m_ejectAvailable;
    QSet<QString> m_knownCards;
    // Inserted cards waiting for their automatic run, in order of insertion.
    QStringList m_autoSyncQueue;
    QSet<QString> m_ejecting;
};
