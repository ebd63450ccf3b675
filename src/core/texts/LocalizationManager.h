#pragma once

#include "platform/VolumeEjector.h"
#include "texts/AppLanguage.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class QSettings;

// The interface language and the texts of the panel and the preferences in it. The texts themselves live in the
// translation catalogs (translations/*.ts, English source texts); each function here only asks the catalog of this
// manager's language. Every text property notifies on currentLanguageChanged, so a language switch re-renders
// everything bound to it. The language chosen last, by any manager, is also the one of QCoreApplication::translate
// and of qsTr.
class LocalizationManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppLanguages::AppLanguage currentLanguage READ currentLanguage WRITE setCurrentLanguage NOTIFY
                   currentLanguageChanged)
    Q_PROPERTY(
        QString currentLanguageId READ currentLanguageId WRITE setCurrentLanguageId NOTIFY currentLanguageChanged)
    Q_PROPERTY(bool isEnglish READ isEnglish NOTIFY currentLanguageChanged)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    Q_PROPERTY(QString appName READ appName NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString controlCenterTitle READ controlCenterTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString googleDriveConnected READ googleDriveConnected NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString googleDriveNotConnected READ googleDriveNotConnected NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString waitingConnection READ waitingConnection NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString noDeviceDetected READ noDeviceDetected NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString noDeviceSubtext READ noDeviceSubtext NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString externalCard READ externalCard NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString internalStorage READ internalStorage NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString waitingScan READ waitingScan NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString mediaChecklistTitle READ mediaChecklistTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString selectAll READ selectAll NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString deselectAll READ deselectAll NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString onlyNewValid READ onlyNewValid NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString onlyUploaded READ onlyUploaded NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString scanningDCIM READ scanningDCIM NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString noMediaFound READ noMediaFound NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString pauseBtn READ pauseBtn NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString resumeBtn READ resumeBtn NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString prioritizeBtn READ prioritizeBtn NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString deleteBtn READ deleteBtn NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString badgeUploading READ badgeUploading NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString badgePaused READ badgePaused NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString badgeSynced READ badgeSynced NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString badgeCorrupt READ badgeCorrupt NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString badgeJunk READ badgeJunk NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString badgePending READ badgePending NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString badgeNameMatch READ badgeNameMatch NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString badgeNotInDrive READ badgeNotInDrive NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString badgeDriveCopyDiffers READ badgeDriveCopyDiffers NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString verifyAction READ verifyAction NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString verifyCardRemoved READ verifyCardRemoved NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString videoProgressTitle READ videoProgressTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString overallTrafficTitle READ overallTrafficTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString realTimeSpeedTitle READ realTimeSpeedTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString estimatedRemainingTitle READ estimatedRemainingTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString sleepProtectionActive READ sleepProtectionActive NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString cloudTargetFolder READ cloudTargetFolder NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString junkFilterThreshold READ junkFilterThreshold NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString cancelAll READ cancelAll NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString continueUpload READ continueUpload NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString pauseUpload READ pauseUpload NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString connectAccountFirst READ connectAccountFirst NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString insertDeviceFirst READ insertDeviceFirst NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString selectFilesFirst READ selectFilesFirst NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString preferencesAndAccount READ preferencesAndAccount NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString quit READ quit NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString singleDeleteConfirmTitle READ singleDeleteConfirmTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString batchDeleteConfirmTitle READ batchDeleteConfirmTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString deleteConfirmAction READ deleteConfirmAction NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString cancel READ cancel NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString preferencesTitle READ preferencesTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString languageSetting READ languageSetting NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString credentialsSection READ credentialsSection NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString credentialsSubheader READ credentialsSubheader NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString paste READ paste NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString saveToKeychain READ saveToKeychain NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString authStatusSection READ authStatusSection NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString connectedGoogleDrive READ connectedGoogleDrive NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString notAuthorizedGoogleDrive READ notAuthorizedGoogleDrive NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString signOut READ signOut NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString signInGoogle READ signInGoogle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString openingBrowser READ openingBrowser NOTIFY currentLanguageChanged)
    // Sign-in from the preferences window and the accessible names of its controls.
    Q_PROPERTY(QString signInWaiting READ signInWaiting NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString browserOpenFailed READ browserOpenFailed NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString browserOpenedHint READ browserOpenedHint NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString copyLink READ copyLink NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString signInAddress READ signInAddress NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString linkCopied READ linkCopied NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString cancelSignIn READ cancelSignIn NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString signInTimedOut READ signInTimedOut NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString clientIdName READ clientIdName NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString clientSecretName READ clientSecretName NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString pasteClientId READ pasteClientId NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString pasteClientSecret READ pasteClientSecret NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString pasteTargetFolder READ pasteTargetFolder NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString showSecret READ showSecret NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString hideSecret READ hideSecret NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString targetFolderName READ targetFolderName NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString decreaseThreshold READ decreaseThreshold NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString increaseThreshold READ increaseThreshold NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString targetFolderSection READ targetFolderSection NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString targetFolderLabel READ targetFolderLabel NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString targetFolderPlaceholder READ targetFolderPlaceholder NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString createDateSubfolder READ createDateSubfolder NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString junkFilterThresholdLabel READ junkFilterThresholdLabel NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString junkFilterExplanation READ junkFilterExplanation NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString saveTargetSettingsBtn READ saveTargetSettingsBtn NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString credentialsSavedSuccess READ credentialsSavedSuccess NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString targetSettingsSavedSuccess READ targetSettingsSavedSuccess NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString helpGuide READ helpGuide NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString viewGuide READ viewGuide NOTIFY currentLanguageChanged)
    // This machine: start at login, where the secrets live.
    Q_PROPERTY(QString startAtLogin READ startAtLogin NOTIFY currentLanguageChanged)
    // Panel: quitting during an upload, a paused run, items kept for the upload queue, accessible names.
    Q_PROPERTY(QString quitDuringUploadTitle READ quitDuringUploadTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString quitDuringUploadMsg READ quitDuringUploadMsg NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString stopAndQuit READ stopAndQuit NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString keepUploading READ keepUploading NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString uploadPausedNotice READ uploadPausedNotice NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString rescanDevices READ rescanDevices NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString uploadProgressName READ uploadProgressName NOTIFY currentLanguageChanged)
    // Upload speed limit.
    Q_PROPERTY(QString uploadSpeedLimitLabel READ uploadSpeedLimitLabel NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString uploadSpeedUnlimited READ uploadSpeedUnlimited NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString uploadSpeedLimitExplanation READ uploadSpeedLimitExplanation NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString decreaseSpeedLimit READ decreaseSpeedLimit NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString increaseSpeedLimit READ increaseSpeedLimit NOTIFY currentLanguageChanged)
    // The account and Drive's limits: a sign-in Google refused, Drive's space, outages, folders Tidemark can reach.
    Q_PROPERTY(QString signInExpiredHeader READ signInExpiredHeader NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString signInExpiredDetail READ signInExpiredDetail NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString signInAgain READ signInAgain NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString signInExpiredNoticeTitle READ signInExpiredNoticeTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString storageFullStopped READ storageFullStopped NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString dailyUploadLimitReached READ dailyUploadLimitReached NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString folderNotReachable READ folderNotReachable NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString folderIsNotFolder READ folderIsNotFolder NOTIFY currentLanguageChanged)
    // Panel truth.
    Q_PROPERTY(QString filesProgressTitle READ filesProgressTitle NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString keepingAwake READ keepingAwake NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString removeFromQueue READ removeFromQueue NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString checklistName READ checklistName NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString languageGroupName READ languageGroupName NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString panelWindowName READ panelWindowName NOTIFY currentLanguageChanged)

public:
    static constexpr const char* userDefaultsKey = "ferrywell_app_language";
    using SystemLanguages = std::function<QStringList()>;

    // The process-wide instance, reading the application's settings and the system locale.
    static LocalizationManager& shared();

    // For tests: the settings live in settingsFile (INI) and the preferred languages come from systemLanguages.
    LocalizationManager(const QString& settingsFile, SystemLanguages systemLanguages, QObject* parent = nullptr);
    ~LocalizationManager() override;

    AppLanguage currentLanguage() const { return m_currentLanguage; }
    void setCurrentLanguage(AppLanguage language);
    QString currentLanguageId() const { return appLanguageId(m_currentLanguage); }
    void setCurrentLanguageId(const QString& id);
    // False only for Chinese: the languages written in Latin script share fonts and the English sign-in pages.
    bool isEnglish() const;
    // The catalog of the language in use: "en", "zh_CN" or "de".
    QString languageCode() const;
    // `source` of `context` in this manager's language (the catalog's text, else the English source).
    QString translate(const char* context, const char* source, const char* disambiguation = nullptr, int n = -1) const;
    // {id, displayName} of every choice, in picker order.
    QVariantList languages() const;

    QString appName() const;
    QString controlCenterTitle() const;
    QString googleDriveConnected() const;
    QString googleDriveNotConnected() const;
    Q_INVOKABLE QString storageReadyCount(int count) const;
    QString waitingConnection() const;
    QString noDeviceDetected() const;
    QString noDeviceSubtext() const;
    QString externalCard() const;
    QString internalStorage() const;
    Q_INVOKABLE QString mediaCount(int count) const;
    QString waitingScan() const;
    QString mediaChecklistTitle() const;
    Q_INVOKABLE QString selectedItemsCount(int count, int total, const QString& bytesStr) const;
    QString selectAll() const;
    QString deselectAll() const;
    QString onlyNewValid() const;
    QString onlyUploaded() const;
    Q_INVOKABLE QString deletableCountLabel(int count, const QString& bytesStr) const;
    Q_INVOKABLE QString deleteSelectedBtn(int count) const;
    // Why an eject of the card `volumeName` did not happen; `detail` is the system's own message.
    QString ejectFailureText(VolumeEjector::Failure failure, const QString& volumeName, const QString& detail) const;
    Q_INVOKABLE QString deleteUploadedBtn(int count) const;
    QString scanningDCIM() const;
    QString noMediaFound() const;
    QString pauseBtn() const;
    QString resumeBtn() const;
    QString prioritizeBtn() const;
    QString deleteBtn() const;
    QString badgeUploading() const;
    QString badgePaused() const;
    Q_INVOKABLE QString badgeQueued(int position) const;
    QString badgeSynced() const;
    QString badgeCorrupt() const;
    QString badgeJunk() const;
    QString badgePending() const;
    QString videoProgressTitle() const;
    QString overallTrafficTitle() const;
    QString realTimeSpeedTitle() const;
    QString estimatedRemainingTitle() const;
    QString sleepProtectionActive() const;
    QString cloudTargetFolder() const;
    QString junkFilterThreshold() const;
    Q_INVOKABLE QString junkFilterDesc(int mb) const;
    QString cancelAll() const;
    QString continueUpload() const;
    QString pauseUpload() const;
    Q_INVOKABLE QString startSyncTitle(int count, const QString& bytesStr) const;
    QString connectAccountFirst() const;
    QString insertDeviceFirst() const;
    QString selectFilesFirst() const;
    QString preferencesAndAccount() const;
    QString quit() const;
    QString singleDeleteConfirmTitle() const;
    Q_INVOKABLE QString singleDeleteConfirmMsg(const QString& filename, const QString& sizeStr) const;
    QString batchDeleteConfirmTitle() const;
    Q_INVOKABLE QString batchDeleteConfirmMsg(int count, const QString& sizeStr) const;
    QString deleteConfirmAction() const;
    Q_INVOKABLE QString batchDeleteAction(int count) const;
    QString cancel() const;
    Q_INVOKABLE QString freedSpaceToast(const QString& sizeStr) const;
    Q_INVOKABLE QString syncCompletedToast(int count, int skipped, const QString& bytesStr) const;
    // A run that went on past files it could not read: how many went up, and each failed file with its reason.
    QString syncItemsFailed(int uploaded, const QStringList& failures) const;
    QString preferencesTitle() const;
    QString languageSetting() const;
    QString credentialsSection() const;
    QString credentialsSubheader() const;
    QString paste() const;
    QString saveToKeychain() const;
    QString authStatusSection() const;
    QString connectedGoogleDrive() const;
    QString notAuthorizedGoogleDrive() const;
    Q_INVOKABLE QString currentAccountLabel(const QString& email) const;
    QString signOut() const;
    QString signInGoogle() const;
    QString openingBrowser() const;
    QString signInWaiting() const;
    QString browserOpenFailed() const;
    QString browserOpenedHint() const;
    QString copyLink() const;
    QString signInAddress() const;
    QString linkCopied() const;
    QString cancelSignIn() const;
    QString signInTimedOut() const;
    QString clientIdName() const;
    QString clientSecretName() const;
    QString pasteClientId() const;
    QString pasteClientSecret() const;
    QString pasteTargetFolder() const;
    QString showSecret() const;
    QString hideSecret() const;
    QString targetFolderName() const;
    QString decreaseThreshold() const;
    QString increaseThreshold() const;
    QString targetFolderSection() const;
    QString targetFolderLabel() const;
    QString targetFolderPlaceholder() const;
    QString createDateSubfolder() const;
    QString junkFilterThresholdLabel() const;
    QString junkFilterExplanation() const;
    QString saveTargetSettingsBtn() const;
    QString credentialsSavedSuccess() const;
    QString targetSettingsSavedSuccess() const;
    QString helpGuide() const;
    QString viewGuide() const;
    // This machine: start at login, where the secrets live.
    QString startAtLogin() const;
    QString secretsInKeyring() const;
    Q_INVOKABLE QString secretsInFile(const QString& path) const;

    // Panel: quitting during an upload, a paused run, items kept for the upload queue, accessible names.
    QString quitDuringUploadTitle() const;
    QString quitDuringUploadMsg() const;
    QString stopAndQuit() const;
    QString keepUploading() const;
    QString uploadPausedNotice() const;
    Q_INVOKABLE QString deleteSkippedInUploadQueue(int count) const;
    QString rescanDevices() const;
    QString uploadProgressName() const;
    QString uploadSpeedLimitLabel() const;
    QString uploadSpeedUnlimited() const;
    QString uploadSpeedLimitExplanation() const;
    QString decreaseSpeedLimit() const;
    QString increaseSpeedLimit() const;

    QString signInExpiredHeader() const;
    QString signInExpiredDetail() const;
    QString signInAgain() const;
    QString signInExpiredNoticeTitle() const;
    QString storageFullStopped() const;
    QString dailyUploadLimitReached() const;
    Q_INVOKABLE QString waitingForDrive(int seconds) const;
    Q_INVOKABLE QString driveSpaceShortfall(const QString& freeStr, const QString& neededStr) const;
    Q_INVOKABLE QString runStoppedDone(int uploaded, int skipped, const QString& bytesStr) const;
    QString folderNotReachable() const;
    QString folderIsNotFolder() const;

    // Footage stays unless Drive holds it: the check before a deletion and its report, a same-named file, a card's
    // verdict.
    Q_INVOKABLE QString deleteCheckProgress(int percent) const;
    // The first line of the report: how many files went and how many stayed.
    Q_INVOKABLE QString deletionReportSummary(int deleted, int kept) const;
    // One line per file that stayed: its name and why.
    Q_INVOKABLE QString deletionKeptLine(const QString& filename, const QString& reason) const;
    Q_INVOKABLE QString deletionReportMore(int count) const;
    QString keptNotInDrive() const;
    QString keptDriveCopyDiffers() const;
    QString keptDriveUnreachable() const;
    QString keptSignInNeeded() const;
    QString keptChangedOnCard() const;
    QString keptUnreadable() const;
    QString keptCardRemoved() const;
    QString badgeNameMatch() const;
    QString badgeNotInDrive() const;
    QString badgeDriveCopyDiffers() const;
    QString verifyAction() const;
    Q_INVOKABLE QString verifyProgress(int percent) const;
    Q_INVOKABLE QString verifySafeToFormat(int count) const;
    Q_INVOKABLE QString verifyNotInDrive(int count) const;
    // Files under DCIM that no sync takes, with their total size.
    QString verifyNotCovered(int count, const QString& sizeStr) const;
    QString verifyCardRemoved() const;
    Q_INVOKABLE QString verifyFailed(const QString& reason) const;

    // Panel truth: the verdict that names junk Drive lacks, runs that end with paused items.
    // Every other item verified; junk or damaged files Drive lacks, with their total size.
    Q_INVOKABLE QString verifyJunkNotInDrive(int verified, int junkCount, const QString& sizeStr) const;
    // A run that ended with files the user paused: counts, the paused files' names, and where to resume them.
    QString syncEndedWithPaused(int uploaded, int skipped, const QStringList& pausedNames) const;
    QString syncEndedWithPausedTitle() const;
    QString removeFromQueue() const;
    // The start button when every listed file is in Drive already.
    QString allMediaSynced() const;
    QString filesProgressTitle() const;
    QString keepingAwake() const;
    // Deletions go only once Drive confirms each file's content: the questions say so.
    QString batchDeleteVerifiedMsg(int count, const QString& sizeStr) const;
    QString singleDeleteVerifiedMsg(const QString& filename, const QString& sizeStr) const;
    // A run the user stopped: not a failure.
    QString uploadStopped() const;
    // Accessible names: the checklist, the language choice, the panel's window.
    QString checklistName() const;
    QString languageGroupName() const;
    QString panelWindowName() const;
    // The text as a screen reader should speak it: without emoji and other pictographs.
    Q_INVOKABLE static QString spoken(const QString& text);
    // Card lifecycle: the automatic sync on insert, the verdict notice, eject.
    Q_PROPERTY(QString autoSyncOnInsert READ autoSyncOnInsert NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString autoSyncExplanation READ autoSyncExplanation NOTIFY currentLanguageChanged)
    Q_PROPERTY(QString ejectAction READ ejectAction NOTIFY currentLanguageChanged)
    QString autoSyncOnInsert() const;
    QString autoSyncExplanation() const;
    QString ejectAction() const;
    QString openPanelAction() const;
    // The notice's title: the card's name and its verdict as the panel words it.
    QString verdictNoticeTitle(const QString& volumeName, const QString& verdict) const;
    // Where the notification server shows no buttons.
    QString verdictNoticeHint() const;
    QString ejectDone(const QString& volumeName) const;
    QString ejectRefusedWhileReading(const QString& volumeName) const;
    Q_INVOKABLE QString ejectCardNamed(const QString& volumeName) const;

    // Tray: the menu and the tooltip.
    QString trayOpen() const;
    QString trayPause() const;
    QString trayResume() const;
    QString trayPreferences() const;
    QString trayQuit() const;
    QString trayNoCard() const;
    QString trayCardsConnected(int count) const;
    QString trayUploading(int percent, int fileNumber, int fileCount) const;
    QString trayPaused() const;
    QString trayWaitingForDrive() const;
    QString trayStopped(const QString& reason) const;

Q_SIGNALS:
    void currentLanguageChanged();

private:
    LocalizationManager(std::unique_ptr<QSettings> settings, SystemLanguages systemLanguages);

    std::unique_ptr<QSettings> m_settings;
    SystemLanguages m_systemLanguages;
    AppLanguage m_currentLanguage = AppLanguage::system;
};
