/*
 * Decides which translation catalog the interface uses and hands out every user-visible text
 * through it. The chosen language is read from QSettings at construction, then written back and
 * synced by setCurrentLanguage. languageCode turns it into a catalog code, asking the injected
 * system-language callback when the choice is to follow the system. Translations::install gets
 * that code on construction and on every assignment. Each text method passes a context and source
 * string to translate, which looks them up under the current code. Numbers and names are filled in
 * only after lookup, so the catalogs keep the placeholders.
 */
#include "texts/LocalizationManager.h"

#include "platform/PlatformTexts.h"
#include "texts/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QVariantMap>

// Created on the first call; later calls return the same instance. Its callback runs again on each
// languageCode call while the system language is followed.
LocalizationManager& LocalizationManager::shared() {
    // One store for the app and the CLI, whatever names the process gave itself.
    static LocalizationManager* instance = new LocalizationManager(
        std::make_unique<QSettings>(QStringLiteral("Tidemark"), QStringLiteral("Tidemark")), [] {
            // LANG=C or POSIX (or none): English.
            const QLocale system = QLocale::system();
            return system.language() == QLocale::C ? QStringList{QStringLiteral("en")} : system.uiLanguages();
        });
    return *instance;
}

// Uses an INI file at the given path instead of the platform store. The parent is set after
// delegating because the delegated constructor takes none.
LocalizationManager::LocalizationManager(const QString& settingsFile, SystemLanguages systemLanguages, QObject* parent)
    : LocalizationManager(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat), std::move(systemLanguages)) {
    setParent(parent);
}

LocalizationManager::LocalizationManager(std::unique_ptr<QSettings> settings, SystemLanguages systemLanguages)
    : m_settings(std::move(settings)), m_systemLanguages(std::move(systemLanguages)) {
    // Anything but an exact raw value means "follow the system"; nothing is written back here.
    const QVariant stored = m_settings->value(QLatin1String(userDefaultsKey));
    // Only a string or byte array is read. A stored number leaves the language at its initial
    // value, and an unknown string such as "fr" becomes system.
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray)
        m_currentLanguage = appLanguageFromId(stored.toString()).value_or(AppLanguage::system);
    // Installed here so that texts read before any setter already come from the right catalog.
    Translations::install(languageCode());
}

LocalizationManager::~LocalizationManager() = default;

void LocalizationManager::setCurrentLanguage(AppLanguage language) {
    // Compared before the assignment. Choosing system after zhHans, while the system resolves to
    // Chinese, still counts as a change, although the catalog code stays zh_CN.
    const bool changed = language != m_currentLanguage;
    m_currentLanguage = language;
    // Stored on every assignment so the next launch starts with the choice.
    m_settings->setValue(QLatin1String(userDefaultsKey), appLanguageId(language));
    // Flushes at once instead of waiting for QSettings' own deferred write.
    m_settings->sync();
    // Installed before the signal, so listeners that re-read their texts get the new catalog.
    Translations::install(languageCode());
    if (changed)
        Q_EMIT currentLanguageChanged();
}

void LocalizationManager::setCurrentLanguageId(const QString& id) {
    // An unknown id is ignored: nothing is stored, installed or signalled.
    if (const auto language = appLanguageFromId(id))
        setCurrentLanguage(*language);
}

bool LocalizationManager::isEnglish() const {
    // Only zh_CN counts as not English, so "de" and "en" both give true.
    return languageCode() != QLatin1String("zh_CN");
}

QString LocalizationManager::languageCode() const {
    // Explicit choices map straight to catalog codes; only system falls through to the system list
    // below.
    switch (m_currentLanguage) {
    case AppLanguage::en:
        return QStringLiteral("en");
    case AppLanguage::zhHans:
        return QStringLiteral("zh_CN");
    case AppLanguage::de:
        return QStringLiteral("de");
    case AppLanguage::system:
        break;
    }
    // An empty list of system languages means Chinese, as it always has.
    const QStringList preferred = m_systemLanguages ? m_systemLanguages() : QStringList();
    // Only the first preference counts, lowercased. ["de-DE", "en-US"] gives "de", ["zh-Hant-TW"]
    // gives zh_CN like any "zh" tag, and ["fr-FR", "de-DE"] gives "en".
    const QString first = preferred.isEmpty() ? QStringLiteral("zh") : preferred.first().toLower();
    if (first.startsWith(QLatin1String("zh")))
        return QStringLiteral("zh_CN");
    return first.startsWith(QLatin1String("de")) ? QStringLiteral("de") : QStringLiteral("en");
}

QString LocalizationManager::translate(const char* context, const char* source, const char* disambiguation,
                                       int n) const {
    // The code is recomputed on every call, so while the system language is followed, each lookup
    // runs the callback again.
    return Translations::translate(languageCode(), context, source, disambiguation, n);
}

QVariantList LocalizationManager::languages() const {
    // Each entry is a map with "id" and "displayName" keys, in picker order. A view can list the
    // choices and pass the id to setCurrentLanguageId.
    QVariantList list;
    for (AppLanguage language : allAppLanguages())
        list.append(QVariantMap{{QStringLiteral("id"), appLanguageId(language)},
                                {QStringLiteral("displayName"), appLanguageDisplayName(language)}});
    return list;
}

QString LocalizationManager::credentialsSubheader() const {
    // The source text comes from PlatformTexts, so the catalog needs a "Preferences" entry for
    // whatever that returns on each platform.
    return translate("Preferences", PlatformTexts::credentialsSubheader());
}

// The link prefix is filled in after lookup, so it is never part of the catalog text and stays the
// same in every language.
QString LocalizationManager::targetFolderPlaceholder() const {
    //: %1 is the start of a folder's link
    return translate("Preferences", "e.g.: DJI_Media or paste %1")
        .arg(QStringLiteral("drive.google.com/drive/folders/..."));
}

QString LocalizationManager::appName() const {
    return translate("Panel", "Tidemark");
}

QString LocalizationManager::controlCenterTitle() const {
    return translate("Panel", "Tidemark Control Center");
}

QString LocalizationManager::googleDriveConnected() const {
    return translate("Panel", "Google Drive Connected");
}

QString LocalizationManager::googleDriveNotConnected() const {
    return translate("Panel", "Google Account Not Connected");
}

QString LocalizationManager::storageReadyCount(int count) const {
    // %1 is filled by arg after lookup and has no plural forms, unlike the %n texts.
    return translate("Panel", "%1 Storage Ready").arg(count);
}

QString LocalizationManager::waitingConnection() const {
    return translate("Panel", "Waiting for Device");
}

QString LocalizationManager::noDeviceDetected() const {
    return translate("Panel", "No DJI Device Detected");
}

QString LocalizationManager::noDeviceSubtext() const {
    return translate("Panel", "Please connect Pocket 3/4, 360 camera, or insert SD card");
}

QString LocalizationManager::externalCard() const {
    //: Kind of storage: a memory card
    return translate("Panel", "SD Card");
}

QString LocalizationManager::internalStorage() const {
    //: Kind of storage: the camera's own memory
    return translate("Panel", "Internal Storage");
}

QString LocalizationManager::mediaCount(int count) const {
    // %n takes count through translate, so each catalog can pick the plural form: 1 and 5 may read
    // differently.
    return translate("Panel", "%n item(s)", nullptr, count);
}

QString LocalizationManager::waitingScan() const {
    return translate("Panel", "Waiting to scan");
}

QString LocalizationManager::mediaChecklistTitle() const {
    return translate("Panel", "Media Checklist");
}

// One multi-argument arg replaces %1 to %3 in a single pass, so a size text containing "%2" is not
// filled in again. (3, 10, "1.5 GB") gives "Selected 3 / 10 (1.5 GB)".
QString LocalizationManager::selectedItemsCount(int count, int total, const QString& bytesStr) const {
    //: %1 selected of %2 items, %3 their total size
    return translate("Panel", "Selected %1 / %2 (%3)").arg(QString::number(count), QString::number(total), bytesStr);
}

QString LocalizationManager::selectAll() const {
    return translate("Panel", "Select All");
}

QString LocalizationManager::deselectAll() const {
    //: Button: clears the selection
    return translate("Panel", "Deselect");
}

QString LocalizationManager::onlyNewValid() const {
    //: Button: selects only the new items worth syncing
    return translate("Panel", "New Only");
}

QString LocalizationManager::onlyUploaded() const {
    //: Button: selects the items already synced
    return translate("Panel", "Synced");
}

QString LocalizationManager::deletableCountLabel(int count, const QString& bytesStr) const {
    // translate fills %n with count first, then arg fills %1 with the size. (4, "2 GB") gives
    // "Cleanable: 4 item(s) (2 GB)" in the source text.
    return translate("CleanUp", "Cleanable: %n item(s) (%1)", nullptr, count).arg(bytesStr);
}

QString LocalizationManager::deleteSelectedBtn(int count) const {
    // (3) gives "Clean Selected (3)". The count goes through %1 with no plural form, so the words
    // never change with it.
    return translate("CleanUp", "Clean Selected (%1)").arg(count);
}

QString LocalizationManager::deleteUploadedBtn(int count) const {
    return translate("CleanUp", "Clean All Synced (%1)").arg(count);
}

QString LocalizationManager::scanningDCIM() const {
    return translate("Panel", "Scanning DCIM folder...");
}

QString LocalizationManager::noMediaFound() const {
    return translate("Panel", "No pending media files found");
}

QString LocalizationManager::pauseBtn() const {
    // The symbol, its emoji selector and the word form one catalog key, with no space between
    // them.
    return translate("Panel", "⏸\uFE0FPause");
}

QString LocalizationManager::resumeBtn() const {
    return translate("Panel", "▶\uFE0FResume");
}

QString LocalizationManager::prioritizeBtn() const {
    //: Moves the item to the front of the upload queue
    return translate("Panel", "⚡Jump");
}

QString LocalizationManager::deleteBtn() const {
    return translate("Panel", "🗑\uFE0F"
                              "Delete");
}

QString LocalizationManager::badgeUploading() const {
    return translate("Panel", "🚀 Uploading");
}

QString LocalizationManager::badgePaused() const {
    return translate("Panel", "⏸\uFE0F Paused");
}

// (3) gives "⏳ Queue #3"; arg with an int writes the number without group separators.
QString LocalizationManager::badgeQueued(int position) const {
    //: Badge: the item's place in the upload queue
    return translate("Panel", "⏳ Queue #%1").arg(position);
}

QString LocalizationManager::badgeSynced() const {
    return translate("Panel", "✅ Synced");
}

QString LocalizationManager::badgeCorrupt() const {
    //: Badge of an empty (0-byte) file
    return translate("Panel", "Corrupt 0B");
}

QString LocalizationManager::badgeJunk() const {
    //: Badge of a video so short it is likely taken by mistake
    return translate("Panel", "Likely Junk");
}

QString LocalizationManager::badgePending() const {
    return translate("Panel", "Pending");
}

QString LocalizationManager::videoProgressTitle() const {
    return translate("Panel", "📹 Video Progress");
}

QString LocalizationManager::overallTrafficTitle() const {
    return translate("Panel", "📊 Total Traffic");
}

QString LocalizationManager::realTimeSpeedTitle() const {
    return translate("Panel", "⚡ Real-time Speed");
}

QString LocalizationManager::estimatedRemainingTitle() const {
    return translate("Panel", "⏱\uFE0F Remaining Time");
}

QString LocalizationManager::sleepProtectionActive() const {
    return translate("Panel", "Sleep assertion active (display may sleep)");
}

QString LocalizationManager::cloudTargetFolder() const {
    return translate("Panel", "Cloud Target Folder");
}

QString LocalizationManager::junkFilterThreshold() const {
    return translate("Panel", "Junk Video Filter");
}

// (50) gives "< 50 MB auto-filter".
QString LocalizationManager::junkFilterDesc(int mb) const {
    return translate("Panel", "< %1 MB auto-filter").arg(mb);
}

QString LocalizationManager::cancelAll() const {
    return translate("Panel", "Cancel All");
}

QString LocalizationManager::continueUpload() const {
    return translate("Panel", "Resume Upload");
}

QString LocalizationManager::pauseUpload() const {
    //: Button: pauses the whole upload
    return translate("Panel", "Pause");
}

QString LocalizationManager::startSyncTitle(int count, const QString& bytesStr) const {
    // %n is the item count and %1 the size: (2, "1.5 GB") gives "🚀 Start Syncing 2 Item(s) (1.5
    // GB)" in the source text.
    return translate("Panel", "🚀 Start Syncing %n Item(s) (%1)", nullptr, count).arg(bytesStr);
}

QString LocalizationManager::connectAccountFirst() const {
    return translate("Panel", "Please connect Google account to start sync");
}

QString LocalizationManager::insertDeviceFirst() const {
    return translate("Panel", "Please connect a DJI device");
}

QString LocalizationManager::selectFilesFirst() const {
    return translate("Panel", "Please select files to sync from the list");
}

QString LocalizationManager::preferencesAndAccount() const {
    return translate("Panel", "Preferences & Google Account...");
}

QString LocalizationManager::quit() const {
    //: Menu item: quits the application
    return translate("Panel", "Quit");
}

QString LocalizationManager::singleDeleteConfirmTitle() const {
    return translate("CleanUp", "Delete Media File Completely?");
}

// File name and size go in through one multi-argument arg, so a percent sign in a file name is not
// taken as a placeholder.
QString LocalizationManager::singleDeleteConfirmMsg(const QString& filename, const QString& sizeStr) const {
    return translate("CleanUp", "File: %1\nSize: %2\n\nThis will permanently delete the file from the SD card to free "
                                "space. This cannot be undone!")
        .arg(filename, sizeStr);
}

QString LocalizationManager::batchDeleteConfirmTitle() const {
    return translate("CleanUp", "Batch Clean Media Files?");
}

QString LocalizationManager::batchDeleteConfirmMsg(int count, const QString& sizeStr) const {
    // The file count is a %n plural, filled by translate. The reclaimed size is a %1 argument,
    // filled by arg afterwards.
    return translate("CleanUp",
                     "This will permanently delete %n file(s) from the SD card, reclaiming approx. %1 of space!\n\n"
                     "Please make sure these files are safely backed up to Google Drive.",
                     nullptr, count)
        .arg(sizeStr);
}

QString LocalizationManager::deleteConfirmAction() const {
    return translate("CleanUp", "Delete Permanently");
}

QString LocalizationManager::batchDeleteAction(int count) const {
    return translate("CleanUp", "Clean (%n file(s))", nullptr, count);
}

QString LocalizationManager::cancel() const {
    //: Button
    return translate("Panel", "Cancel");
}

QString LocalizationManager::freedSpaceToast(const QString& sizeStr) const {
    return translate("CleanUp", "🗑\uFE0F Successfully freed %1 on camera storage!").arg(sizeStr);
}

QString LocalizationManager::syncCompletedToast(int count, int skipped, const QString& bytesStr) const {
    // Counts go through QString::number so that all three values fill %1 to %3 in one pass. (12,
    // 3, "4.2 GB") gives "🎉 Sync Complete! Uploaded 12, skipped 3, transferred 4.2 GB."
    return translate("Panel", "🎉 Sync Complete! Uploaded %1, skipped %2, transferred %3.")
        .arg(QString::number(count), QString::number(skipped), bytesStr);
}

QString LocalizationManager::syncItemsFailed(int uploaded, const QStringList& failures) const {
    //: Between the failed files of a list
    const QString separator = translate("Panel", ", ", "list separator");
    // The failed count is the list's size: (3, {"a.mp4", "b.mp4"}) gives "3 uploaded, 2 failed:
    // a.mp4, b.mp4".
    return translate("Panel", "%1 uploaded, %2 failed: %3")
        .arg(QString::number(uploaded), QString::number(failures.size()), failures.join(separator));
}

QString LocalizationManager::preferencesTitle() const {
    return translate("Preferences", "Preferences");
}

QString LocalizationManager::languageSetting() const {
    // Keeps a Chinese part in the source text itself, so the setting can be found whatever
    // language is on screen.
    return translate("Preferences", "Display Language / 界面语言");
}

QString LocalizationManager::credentialsSection() const {
    // The section number is part of the source text, so it travels with every translation.
    return translate("Preferences", "1. Google Cloud Credentials");
}

QString LocalizationManager::paste() const {
    //: Button: pastes from the clipboard
    return translate("Preferences", "Paste");
}

QString LocalizationManager::saveToKeychain() const {
    // As with credentialsSubheader, the lookup key is whatever PlatformTexts returns for the
    // platform.
    return translate("Preferences", PlatformTexts::saveToKeychain());
}

QString LocalizationManager::authStatusSection() const {
    return translate("Preferences", "2. Authorization Status");
}

QString LocalizationManager::connectedGoogleDrive() const {
    return translate("Preferences", "Connected to Google Drive");
}

QString LocalizationManager::notAuthorizedGoogleDrive() const {
    return translate("Preferences", "Google Account Not Authorized");
}

QString LocalizationManager::currentAccountLabel(const QString& email) const {
    return translate("Preferences", "Account: %1").arg(email);
}

QString LocalizationManager::signOut() const {
    return translate("Preferences", "Sign Out");
}

QString LocalizationManager::signInGoogle() const {
    return translate("Preferences", "Sign in with Google");
}

QString LocalizationManager::openingBrowser() const {
    return translate("Preferences", "Opening browser...");
}

QString LocalizationManager::signInWaiting() const {
    // The sign-in flow's texts share the "SignIn" context; an entry is found by context and source
    // together.
    return translate("SignIn", "Waiting for the sign-in in your browser…");
}

QString LocalizationManager::browserOpenFailed() const {
    // Has no placeholder: the address itself never passes through the catalog.
    return translate("SignIn", "Could not open a browser. Open this address in a browser to sign in:");
}

QString LocalizationManager::browserOpenedHint() const {
    return translate("SignIn", "No browser window? Open this address in one:");
}

QString LocalizationManager::copyLink() const {
    return translate("SignIn", "Copy Link");
}

QString LocalizationManager::signInAddress() const {
    return translate("SignIn", "Sign-in Address");
}

QString LocalizationManager::linkCopied() const {
    //: Shown after the sign-in link was copied
    return translate("SignIn", "Copied");
}

QString LocalizationManager::cancelSignIn() const {
    return translate("SignIn", "Cancel Sign-in");
}

QString LocalizationManager::signInTimedOut() const {
    return translate("SignIn", "The sign-in timed out: the browser never returned. Try again.");
}

QString LocalizationManager::clientIdName() const {
    return translate("Preferences", "Client ID");
}

QString LocalizationManager::clientSecretName() const {
    return translate("Preferences", "Client Secret");
}

QString LocalizationManager::pasteClientId() const {
    return translate("Preferences", "Paste Client ID");
}

QString LocalizationManager::pasteClientSecret() const {
    return translate("Preferences", "Paste Client Secret");
}

QString LocalizationManager::pasteTargetFolder() const {
    return translate("Preferences", "Paste Target Directory");
}

QString LocalizationManager::showSecret() const {
    return translate("Preferences", "Show Client Secret");
}

QString LocalizationManager::hideSecret() const {
    return translate("Preferences", "Hide Client Secret");
}

QString LocalizationManager::targetFolderName() const {
    return translate("Preferences", "Target Directory");
}

QString LocalizationManager::decreaseThreshold() const {
    return translate("Preferences", "Decrease Junk Video Threshold");
}

QString LocalizationManager::increaseThreshold() const {
    return translate("Preferences", "Increase Junk Video Threshold");
}

QString LocalizationManager::targetFolderSection() const {
    return translate("Preferences", "3. Google Drive Target Folder & Rules");
}

QString LocalizationManager::targetFolderLabel() const {
    return translate("Preferences", "Target Directory (Folder name or Google Drive link/ID):");
}

QString LocalizationManager::createDateSubfolder() const {
    return translate("Preferences", "Create date subfolders (e.g.: Target/2026-09-09/)");
}

QString LocalizationManager::junkFilterThresholdLabel() const {
    return translate("Preferences", "Junk Video Threshold:");
}

QString LocalizationManager::junkFilterExplanation() const {
    return translate("Preferences", "(Videos smaller than this are marked as junk and unselected)");
}

QString LocalizationManager::saveTargetSettingsBtn() const {
    return translate("Preferences", "Save Target Folder & Filter Rules");
}

QString LocalizationManager::credentialsSavedSuccess() const {
    return translate("Preferences", PlatformTexts::credentialsSavedSuccess());
}

QString LocalizationManager::targetSettingsSavedSuccess() const {
    return translate("Preferences", "✅ Target folder and filter rules saved successfully!");
}

QString LocalizationManager::helpGuide() const {
    return translate("Preferences", "Need credentials? Create free desktop OAuth credentials on Google Cloud Console.");
}

QString LocalizationManager::viewGuide() const {
    return translate("Preferences", "View Guide");
}

// This machine: start at login, where the secrets live.
QString LocalizationManager::startAtLogin() const {
    return translate("Preferences", "Start Tidemark at login");
}

QString LocalizationManager::secretsInKeyring() const {
    return translate("Preferences", PlatformTexts::secretsInKeyring());
}

// The path is inserted after lookup, so it stays exactly as given in every language.
QString LocalizationManager::secretsInFile(const QString& path) const {
    return translate("Preferences", "Secrets are kept unencrypted in %1 (readable only by you).").arg(path);
}

// ---- Panel: quitting during an upload, a paused run, items kept for the upload queue, accessible names ----

QString LocalizationManager::quitDuringUploadTitle() const {
    return translate("Panel", "Quit while uploading?");
}

QString LocalizationManager::quitDuringUploadMsg() const {
    return translate("Panel", "The upload stops at once. The next sync resumes it where it stopped.");
}

QString LocalizationManager::stopAndQuit() const {
    return translate("Panel", "Stop and Quit");
}

QString LocalizationManager::keepUploading() const {
    return translate("Panel", "Keep Uploading");
}

QString LocalizationManager::uploadPausedNotice() const {
    return translate("Panel", "Paused: the computer may sleep");
}

QString LocalizationManager::deleteSkippedInUploadQueue(int count) const {
    // %n gets count: (2) reads "2 item(s) wait in the upload queue and stay on the card." in the
    // source text.
    return translate("CleanUp", "%n item(s) wait in the upload queue and stay on the card.", nullptr, count);
}

QString LocalizationManager::deleteCheckProgress(int percent) const {
    // The % after %1 is literal: (40) gives "Checking in Drive before deleting… 40%".
    return translate("CleanUp", "Checking in Drive before deleting… %1%").arg(percent);
}

QString LocalizationManager::deletionReportSummary(int deleted, int kept) const {
    // Both counts fill in one pass: (5, 2) gives "Deleted 5, kept 2: only files Drive holds are
    // deleted."
    return translate("CleanUp", "Deleted %1, kept %2: only files Drive holds are deleted.")
        .arg(QString::number(deleted), QString::number(kept));
}

// ("clip.mp4", keptNotInDrive()) gives "Kept clip.mp4: not in Drive".
QString LocalizationManager::deletionKeptLine(const QString& filename, const QString& reason) const {
    //: %1 is a file name, %2 why it stayed on the card
    return translate("CleanUp", "Kept %1: %2").arg(filename, reason);
}

QString LocalizationManager::deletionReportMore(int count) const {
    // (4) gives "…and 4 more kept".
    return translate("CleanUp", "…and %1 more kept").arg(count);
}

// The kept reasons are short lowercase phrases, made to follow "Kept %1: " in deletionKeptLine.
QString LocalizationManager::keptNotInDrive() const {
    return translate("CleanUp", "not in Drive");
}

QString LocalizationManager::keptDriveCopyDiffers() const {
    // Same source text as badgeDriveCopyDiffers but in the CleanUp context, so the two are
    // separate catalog entries and can be translated differently.
    return translate("CleanUp", "Drive copy differs");
}

QString LocalizationManager::keptDriveUnreachable() const {
    return translate("CleanUp", "Drive could not be reached");
}

QString LocalizationManager::keptSignInNeeded() const {
    return translate("CleanUp", "sign in to Google again");
}

QString LocalizationManager::keptChangedOnCard() const {
    return translate("CleanUp", "the file changed on the card");
}

QString LocalizationManager::keptUnreadable() const {
    return translate("CleanUp", "the file could not be read");
}

QString LocalizationManager::keptCardRemoved() const {
    return translate("CleanUp", "the card was removed");
}

QString LocalizationManager::badgeNameMatch() const {
    return translate("Verify", "Name match");
}

QString LocalizationManager::badgeNotInDrive() const {
    return translate("Verify", "Not in Drive");
}

QString LocalizationManager::badgeDriveCopyDiffers() const {
    return translate("Verify", "Drive copy differs");
}

QString LocalizationManager::verifyAction() const {
    //: Button: checks every file of the card against Drive's copy
    return translate("Verify", "Verify");
}

QString LocalizationManager::verifyProgress(int percent) const {
    return translate("Verify", "Verifying… %1%").arg(percent);
}

QString LocalizationManager::verifySafeToFormat(int count) const {
    // Uses %1, not %n, so the count has no plural form.
    return translate("Verify", "All %1 media verified in Drive — safe to format").arg(count);
}

QString LocalizationManager::verifyNotInDrive(int count) const {
    return translate("Verify", "%1 media not in Drive").arg(count);
}

QString LocalizationManager::verifyNotCovered(int count, const QString& sizeStr) const {
    // %n is the number of files and %1 their total size.
    return translate("Verify", "%n file(s) (%1) on the card are not synced by Tidemark — not safe to format", nullptr,
                     count)
        .arg(sizeStr);
}

QString LocalizationManager::ejectFailureText(VolumeEjector::Failure failure, const QString& volumeName,
                                              const QString& detail) const {
    // none yields an empty string. Every failure fills the volume name into %1; only refused also
    // takes detail, through one multi-argument arg.
    switch (failure) {
    case VolumeEjector::Failure::none:
        return {};
    case VolumeEjector::Failure::busy:
        return translate("Eject", "%1 is in use: close the programs that have files open on it, then eject again")
            .arg(volumeName);
    case VolumeEjector::Failure::refused:
        //: %1 is the card's name, %2 the system's own message
        return translate("Eject", "The system refused to eject %1: %2").arg(volumeName, detail);
    case VolumeEjector::Failure::notFound:
        return translate("Eject", "%1 is no longer mounted").arg(volumeName);
    case VolumeEjector::Failure::unavailable:
        return translate("Eject", "Cannot eject %1: the disk service (UDisks2) is not running; unmount it with your "
                                  "file manager")
            .arg(volumeName);
    }
    // Reached only for a value outside the listed cases, giving an empty text, as none does.
    return {};
}

QString LocalizationManager::verifyCardRemoved() const {
    return translate("Verify", "The card was removed during verification — not verified");
}

QString LocalizationManager::verifyFailed(const QString& reason) const {
    return translate("Verify", "Verification failed: %1").arg(reason);
}

QString LocalizationManager::rescanDevices() const {
    return translate("Panel", "Rescan Devices");
}

QString LocalizationManager::uploadProgressName() const {
    return translate("Panel", "Upload Progress");
}

// Upload speed limit.

QString LocalizationManager::uploadSpeedLimitLabel() const {
    return translate("Preferences", "Upload speed limit:");
}

QString LocalizationManager::uploadSpeedUnlimited() const {
    return translate("Preferences", "Unlimited");
}

QString LocalizationManager::uploadSpeedLimitExplanation() const {
    return translate("Preferences", "(MB/s, 0 = unlimited; a running upload follows within seconds)");
}

QString LocalizationManager::decreaseSpeedLimit() const {
    return translate("Preferences", "Lower the upload speed limit");
}

QString LocalizationManager::increaseSpeedLimit() const {
    return translate("Preferences", "Raise the upload speed limit");
}

QString LocalizationManager::signInExpiredHeader() const {
    return translate("Drive", "Sign-in expired: sign in again");
}

QString LocalizationManager::signInExpiredDetail() const {
    return translate("Drive", "Google no longer accepts Tidemark's sign-in (it expired or was revoked). Sign in again "
                              "to keep syncing; nothing was lost.");
}

QString LocalizationManager::signInAgain() const {
    return translate("Drive", "Sign in again");
}

QString LocalizationManager::signInExpiredNoticeTitle() const {
    return translate("Drive", "Tidemark needs you to sign in again");
}

QString LocalizationManager::storageFullStopped() const {
    return translate(
        "Drive",
        "Google Drive is full: the upload stopped. Free space in Drive, then sync again; files in progress resume.");
}

QString LocalizationManager::dailyUploadLimitReached() const {
    return translate("Drive", "Drive's daily upload limit reached; the next sync resumes");
}

QString LocalizationManager::waitingForDrive(int seconds) const {
    // (30) gives "Waiting for Google Drive, retrying in 30 s".
    return translate("Drive", "Waiting for Google Drive, retrying in %1 s").arg(seconds);
}

// Both sizes arrive as ready-made texts and fill in one pass.
QString LocalizationManager::driveSpaceShortfall(const QString& freeStr, const QString& neededStr) const {
    //: %1 is Drive's free space, %2 the size of the selected items
    return translate("Drive", "Drive has %1 free; the selection needs %2").arg(freeStr, neededStr);
}

QString LocalizationManager::runStoppedDone(int uploaded, int skipped, const QString& bytesStr) const {
    // (3, 1, "2 GB") gives "Before it stopped: 3 uploaded, 1 skipped, 2 GB transferred."
    return translate("Drive", "Before it stopped: %1 uploaded, %2 skipped, %3 transferred.")
        .arg(QString::number(uploaded), QString::number(skipped), bytesStr);
}

QString LocalizationManager::folderNotReachable() const {
    return translate("Drive", "Tidemark cannot reach this folder. With the Drive permission it asks for (drive.file) "
                              "Tidemark can use only folders it made itself, in My Drive (not in a shared drive): "
                              "enter a folder name, or the link of a folder Tidemark made.");
}

QString LocalizationManager::folderIsNotFolder() const {
    return translate("Drive", "This link names a file, not a folder: paste the link of a folder.");
}

// Panel truth

QString LocalizationManager::verifyJunkNotInDrive(int verified, int junkCount, const QString& sizeStr) const {
    // Two messages instead of %n, as in the tray texts: junkCount 1 selects the singular with a
    // literal 1, while 0 and 2 or more take the plural text. (7, 1, "0 B") gives "7 verified; 1
    // junk or empty file is not in Drive (0 B) — formatting deletes it".
    if (junkCount == 1)
        return translate("Verify", "%1 verified; 1 junk or empty file is not in Drive (%2) — formatting deletes it")
            .arg(QString::number(verified), sizeStr);
    return translate("Verify", "%1 verified; %2 junk or empty files are not in Drive (%3) — formatting deletes them")
        .arg(QString::number(verified), QString::number(junkCount), sizeStr);
}

QString LocalizationManager::syncEndedWithPaused(int uploaded, int skipped, const QStringList& pausedNames) const {
    // Names are joined with a fixed ", ", unlike syncItemsFailed's translated separator.
    const QString names = pausedNames.join(QStringLiteral(", "));
    // A single paused name picks the singular text, which has one placeholder fewer. (4, 1,
    // {"a.mp4"}) gives "4 uploaded, 1 skipped, 1 paused (a.mp4) — resume it from its row".
    if (pausedNames.size() == 1)
        return translate("Panel", "%1 uploaded, %2 skipped, 1 paused (%3) — resume it from its row")
            .arg(QString::number(uploaded), QString::number(skipped), names);
    return translate("Panel", "%1 uploaded, %2 skipped, %3 paused (%4) — resume them from their rows")
        .arg(QString::number(uploaded), QString::number(skipped), QString::number(pausedNames.size()), names);
}

QString LocalizationManager::syncEndedWithPausedTitle() const {
    return translate("Panel", "Sync Finished with Paused Files");
}

QString LocalizationManager::removeFromQueue() const {
    return translate("Panel", "Remove from queue");
}

QString LocalizationManager::allMediaSynced() const {
    return translate("Panel", "Every listed file is in Google Drive");
}

QString LocalizationManager::filesProgressTitle() const {
    return translate("Panel", "Files");
}

QString LocalizationManager::keepingAwake() const {
    return translate("Panel", "The computer stays awake while this runs");
}

QString LocalizationManager::batchDeleteVerifiedMsg(int count, const QString& sizeStr) const {
    // The count goes through %1, so unlike batchDeleteConfirmMsg the word "files" has no plural
    // form.
    return translate("CleanUp", "Deletes %1 files (%2, with their proxy files) from the card. Each goes only once "
                                "Google Drive confirms its copy by content; a file Drive does not confirm stays on "
                                "the card.\n\nThis cannot be undone.")
        .arg(QString::number(count), sizeStr);
}

QString LocalizationManager::singleDeleteVerifiedMsg(const QString& filename, const QString& sizeStr) const {
    // Both values fill in one pass. The blank-line breaks belong to the catalog text, so each
    // language keeps the layout.
    return translate("CleanUp", "File: %1\nSize: %2\n\nDeleted from the card only once Google Drive confirms its copy "
                                "by content (junk and damaged files: at once). This cannot be undone.")
        .arg(filename, sizeStr);
}

QString LocalizationManager::uploadStopped() const {
    return translate("Panel", "Upload stopped. Sync continues where it stopped.");
}

QString LocalizationManager::checklistName() const {
    return translate("Panel", "Media files");
}

QString LocalizationManager::languageGroupName() const {
    return translate("Preferences", "Interface language");
}

QString LocalizationManager::panelWindowName() const {
    return translate("Panel", "Tidemark panel");
}

// Static, since it needs no language. toUcs4 yields whole code points, so an emoji above U+FFFF is
// tested as one value rather than as two surrogates.
QString LocalizationManager::spoken(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        // Pictographs, dingbats and arrows used as icons, and the selectors that make them emoji.
        const bool pictograph = (code >= 0x1F000 && code <= 0x1FAFF) || (code >= 0x2190 && code <= 0x21FF) ||
                                (code >= 0x2300 && code <= 0x23FF) || (code >= 0x2500 && code <= 0x27BF) ||
                                (code >= 0x2B00 && code <= 0x2BFF) || code == 0xFE0F || code == 0xFE0E ||
                                code == 0x200D;
        if (!pictograph)
            plain += QString::fromUcs4(&code, 1);
    }
    // simplified trims the space a removed icon leaves at the start and collapses inner runs, so "
    // Uploading" ends as "Uploading".
    return plain.simplified();
}

// Card lifecycle

QString LocalizationManager::autoSyncOnInsert() const {
    return translate("Preferences", "Sync automatically when a card is inserted");
}

QString LocalizationManager::autoSyncExplanation() const {
    return translate("Preferences", "The card's new media upload without a click; a notice gives the card's verdict "
                                    "when they are in Drive.");
}

QString LocalizationManager::ejectAction() const {
    //: a button: unmount the card so it can be pulled out
    return translate("Eject", "Eject");
}

QString LocalizationManager::openPanelAction() const {
    //: a notification's button that opens the panel
    return translate("Eject", "Open");
}

// Even the "%1: %2" layout goes through the catalog, so a language can change the separator or the
// order.
QString LocalizationManager::verdictNoticeTitle(const QString& volumeName, const QString& verdict) const {
    //: a notification's title: %1 is the card's name, %2 its verdict
    return translate("Verify", "%1: %2").arg(volumeName, verdict);
}

QString LocalizationManager::verdictNoticeHint() const {
    return translate("Eject", "To eject the card, open Tidemark from its tray icon.");
}

QString LocalizationManager::ejectDone(const QString& volumeName) const {
    // The name is inserted after lookup: a card named "CARD" gives "CARD can be removed now".
    return translate("Eject", "%1 can be removed now").arg(volumeName);
}

QString LocalizationManager::ejectRefusedWhileReading(const QString& volumeName) const {
    return translate("Eject", "%1 is being read by a sync or a check: let it end or cancel it, then eject")
        .arg(volumeName);
}

QString LocalizationManager::ejectCardNamed(const QString& volumeName) const {
    //: a menu entry and a button's accessible name: %1 is the card's name
    return translate("Eject", "Eject %1").arg(volumeName);
}

// Tray

QString LocalizationManager::trayOpen() const {
    return translate("Tray", "Open Tidemark");
}

QString LocalizationManager::trayPause() const {
    return translate("Tray", "Pause Upload");
}

QString LocalizationManager::trayResume() const {
    // The Tray context keeps "Resume Upload" here apart from continueUpload's identical Panel
    // text, so each has its own entry.
    return translate("Tray", "Resume Upload");
}

QString LocalizationManager::trayPreferences() const {
    return translate("Tray", "Preferences…");
}

QString LocalizationManager::trayQuit() const {
    return translate("Tray", "Quit Tidemark");
}

QString LocalizationManager::trayNoCard() const {
    return translate("Tray", "No card connected");
}

QString LocalizationManager::trayCardsConnected(int count) const {
    // Two messages: English needs the singular, and the catalogs have no English plural forms.
    if (count == 1)
        return translate("Tray", "1 card connected");
    // Zero and counts above one share this text: (0) gives "0 cards connected".
    return translate("Tray", "%1 cards connected").arg(count);
}

QString LocalizationManager::trayUploading(int percent, int fileNumber, int fileCount) const {
    // Each chained arg replaces the lowest remaining placeholder, and the % after %1 is literal.
    // (42, 3, 10) gives "Uploading 42% (file 3 of 10)".
    return translate("Tray", "Uploading %1% (file %2 of %3)").arg(percent).arg(fileNumber).arg(fileCount);
}

QString LocalizationManager::trayPaused() const {
    return translate("Tray", "Upload paused");
}

QString LocalizationManager::trayWaitingForDrive() const {
    return translate("Tray", "Waiting for Google Drive");
}

// The reason is inserted unchanged after lookup: ("Drive is full") gives "Sync stopped: Drive is
// full".
QString LocalizationManager::trayStopped(const QString& reason) const {
    //: %1 is why the last run stopped
    return translate("Tray", "Sync stopped: %1").arg(reason);
}
