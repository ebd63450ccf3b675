#include "texts/LocalizationManager.h"

#include "platform/PlatformTexts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QVariantMap>

LocalizationManager& LocalizationManager::shared() {
    static LocalizationManager* instance =
        new LocalizationManager(std::make_unique<QSettings>(), [] { return QLocale::system().uiLanguages(); });
    return *instance;
}

LocalizationManager::LocalizationManager(const QString& settingsFile, SystemLanguages systemLanguages, QObject* parent)
    : LocalizationManager(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat), std::move(systemLanguages)) {
    setParent(parent);
}

LocalizationManager::LocalizationManager(std::unique_ptr<QSettings> settings, SystemLanguages systemLanguages)
    : m_settings(std::move(settings)), m_systemLanguages(std::move(systemLanguages)) {
    // Anything but an exact raw value means "follow the system"; nothing is written back here.
    const QVariant stored = m_settings->value(QLatin1String(userDefaultsKey));
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray)
        m_currentLanguage = appLanguageFromId(stored.toString()).value_or(AppLanguage::system);
}

LocalizationManager::~LocalizationManager() = default;

void LocalizationManager::setCurrentLanguage(AppLanguage language) {
    const bool changed = language != m_currentLanguage;
    m_currentLanguage = language;
    // Stored on every assignment so the next launch starts with the choice.
    m_settings->setValue(QLatin1String(userDefaultsKey), appLanguageId(language));
    m_settings->sync();
    if (changed)
        Q_EMIT currentLanguageChanged();
}

void LocalizationManager::setCurrentLanguageId(const QString& id) {
    if (const auto language = appLanguageFromId(id))
        setCurrentLanguage(*language);
}

bool LocalizationManager::isEnglish() const {
    switch (m_currentLanguage) {
    case AppLanguage::en:
        return true;
    case AppLanguage::zhHans:
        return false;
    case AppLanguage::system:
        break;
    }
    const QStringList preferred = m_systemLanguages ? m_systemLanguages() : QStringList();
    const QString first = preferred.isEmpty() ? QStringLiteral("zh") : preferred.first().toLower();
    return !first.startsWith(QLatin1String("zh"));
}

QVariantList LocalizationManager::languages() const {
    QVariantList list;
    for (AppLanguage language : allAppLanguages())
        list.append(QVariantMap{{QStringLiteral("id"), appLanguageId(language)},
                                {QStringLiteral("displayName"), appLanguageDisplayName(language)}});
    return list;
}

QString LocalizationManager::credentialsSubheader() const {
    return PlatformTexts::credentialsSubheader(isEnglish());
}

QString LocalizationManager::targetFolderPlaceholder() const {
    const QString exampleLink = QStringLiteral("drive.google.com/drive/folders/...");
    return (isEnglish() ? QStringLiteral("e.g.: DJI_Media or paste ") : QStringLiteral("例如: DJI_Media 或粘贴 ")) +
           exampleLink;
}

QString LocalizationManager::appName() const {
    return isEnglish() ? QStringLiteral("Tidemark") : QStringLiteral("Tidemark");
}

QString LocalizationManager::controlCenterTitle() const {
    return isEnglish() ? QStringLiteral("Tidemark Control Center") : QStringLiteral("Tidemark 控制中心");
}

QString LocalizationManager::googleDriveConnected() const {
    return isEnglish() ? QStringLiteral("Google Drive Connected") : QStringLiteral("Google Drive 已连接");
}

QString LocalizationManager::googleDriveNotConnected() const {
    return isEnglish() ? QStringLiteral("Google Account Not Connected") : QStringLiteral("Google 账号未连接");
}

QString LocalizationManager::storageReadyCount(int count) const {
    if (isEnglish())
        return QString::number(count) + QStringLiteral(" Storage Ready");
    return QString::number(count) + QStringLiteral(" 个存储就绪");
}

QString LocalizationManager::waitingConnection() const {
    return isEnglish() ? QStringLiteral("Waiting for Device") : QStringLiteral("等待连接");
}

QString LocalizationManager::noDeviceDetected() const {
    return isEnglish() ? QStringLiteral("No DJI Device Detected") : QStringLiteral("未检测到 DJI 设备");
}

QString LocalizationManager::noDeviceSubtext() const {
    return isEnglish() ? QStringLiteral("Please connect Pocket 3/4, 360 camera, or insert SD card")
                       : QStringLiteral("请连接 Pocket 3/4、360 全景相机或插入 TF/SD 存储卡");
}

QString LocalizationManager::externalCard() const {
    return isEnglish() ? QStringLiteral("SD Card") : QStringLiteral("外置存储卡");
}

QString LocalizationManager::internalStorage() const {
    return isEnglish() ? QStringLiteral("Internal Storage") : QStringLiteral("机身存储");
}

QString LocalizationManager::mediaCount(int count) const {
    if (isEnglish())
        return QString::number(count) + QStringLiteral(" Items");
    return QString::number(count) + QStringLiteral(" 个素材");
}

QString LocalizationManager::waitingScan() const {
    return isEnglish() ? QStringLiteral("Waiting to scan") : QStringLiteral("等待扫描");
}

QString LocalizationManager::mediaChecklistTitle() const {
    return isEnglish() ? QStringLiteral("Media Checklist") : QStringLiteral("素材清单");
}

QString LocalizationManager::selectedItemsCount(int count, int total, const QString& bytesStr) const {
    if (isEnglish())
        return QStringLiteral("Selected ") + QString::number(count) + QStringLiteral(" / ") + QString::number(total) +
               QStringLiteral(" (") + bytesStr + QStringLiteral(")");
    return QStringLiteral("已选 ") + QString::number(count) + QStringLiteral(" / ") + QString::number(total) +
           QStringLiteral(" 项 (") + bytesStr + QStringLiteral(")");
}

QString LocalizationManager::selectAll() const {
    return isEnglish() ? QStringLiteral("Select All") : QStringLiteral("全选");
}

QString LocalizationManager::deselectAll() const {
    return isEnglish() ? QStringLiteral("Deselect") : QStringLiteral("全不选");
}

QString LocalizationManager::onlyNewValid() const {
    return isEnglish() ? QStringLiteral("New Only") : QStringLiteral("仅待同步");
}

QString LocalizationManager::onlyUploaded() const {
    return isEnglish() ? QStringLiteral("Synced") : QStringLiteral("选已同步");
}

QString LocalizationManager::deletableCountLabel(int count, const QString& bytesStr) const {
    if (isEnglish())
        return QStringLiteral("Cleanable: ") + QString::number(count) + QStringLiteral(" items (") + bytesStr +
               QStringLiteral(")");
    return QStringLiteral("可清理勾选: ") + QString::number(count) + QStringLiteral(" 项 (") + bytesStr +
           QStringLiteral(")");
}

QString LocalizationManager::deleteSelectedBtn(int count) const {
    if (isEnglish())
        return QStringLiteral("Clean Selected (") + QString::number(count) + QStringLiteral(")");
    return QStringLiteral("清理勾选 (") + QString::number(count) + QStringLiteral(")");
}

QString LocalizationManager::deleteUploadedBtn(int count) const {
    if (isEnglish())
        return QStringLiteral("Clean All Synced (") + QString::number(count) + QStringLiteral(")");
    return QStringLiteral("一键清理所有已同步 (") + QString::number(count) + QStringLiteral(")");
}

QString LocalizationManager::scanningDCIM() const {
    return isEnglish() ? QStringLiteral("Scanning DCIM folder...") : QStringLiteral("正在扫描分析 DCIM 目录...");
}

QString LocalizationManager::noMediaFound() const {
    return isEnglish() ? QStringLiteral("No pending media files found") : QStringLiteral("未发现待同步媒体文件");
}

QString LocalizationManager::pauseBtn() const {
    return isEnglish() ? QStringLiteral("⏸\uFE0FPause") : QStringLiteral("⏸\uFE0F暂停");
}

QString LocalizationManager::resumeBtn() const {
    return isEnglish() ? QStringLiteral("▶\uFE0FResume") : QStringLiteral("▶\uFE0F恢复");
}

QString LocalizationManager::prioritizeBtn() const {
    return isEnglish() ? QStringLiteral("⚡Jump") : QStringLiteral("⚡插队");
}

QString LocalizationManager::deleteBtn() const {
    return isEnglish() ? QStringLiteral("🗑\uFE0FDelete") : QStringLiteral("🗑\uFE0F删除");
}

QString LocalizationManager::badgeUploading() const {
    return isEnglish() ? QStringLiteral("🚀 Uploading") : QStringLiteral("🚀 传输");
}

QString LocalizationManager::badgePaused() const {
    return isEnglish() ? QStringLiteral("⏸\uFE0F Paused") : QStringLiteral("⏸\uFE0F 已暂停");
}

QString LocalizationManager::badgeQueued(int position) const {
    if (isEnglish())
        return QStringLiteral("⏳ Queue #") + QString::number(position);
    return QStringLiteral("⏳ 排队 #") + QString::number(position);
}

QString LocalizationManager::badgeSynced() const {
    return isEnglish() ? QStringLiteral("✅ Synced") : QStringLiteral("✅ 已同步");
}

QString LocalizationManager::badgeCorrupt() const {
    return isEnglish() ? QStringLiteral("Corrupt 0B") : QStringLiteral("损坏 0B");
}

QString LocalizationManager::badgeJunk() const {
    return isEnglish() ? QStringLiteral("Likely Junk") : QStringLiteral("疑似废片");
}

QString LocalizationManager::badgePending() const {
    return isEnglish() ? QStringLiteral("Pending") : QStringLiteral("待同步");
}

QString LocalizationManager::videoProgressTitle() const {
    return isEnglish() ? QStringLiteral("📹 Video Progress") : QStringLiteral("📹 视频进度");
}

QString LocalizationManager::overallTrafficTitle() const {
    return isEnglish() ? QStringLiteral("📊 Total Traffic") : QStringLiteral("📊 总进度流量");
}

QString LocalizationManager::realTimeSpeedTitle() const {
    return isEnglish() ? QStringLiteral("⚡ Real-time Speed") : QStringLiteral("⚡ 实时网速");
}

QString LocalizationManager::estimatedRemainingTitle() const {
    return isEnglish() ? QStringLiteral("⏱\uFE0F Remaining Time") : QStringLiteral("⏱\uFE0F 预估剩余");
}

QString LocalizationManager::sleepProtectionActive() const {
    return isEnglish() ? QStringLiteral("Sleep assertion active (display may sleep)")
                       : QStringLiteral("防休眠保护运行中 (屏幕可熄灭)");
}

QString LocalizationManager::cloudTargetFolder() const {
    return isEnglish() ? QStringLiteral("Cloud Target Folder") : QStringLiteral("云端归档目标");
}

QString LocalizationManager::junkFilterThreshold() const {
    return isEnglish() ? QStringLiteral("Junk Video Filter") : QStringLiteral("废片过滤阈值");
}

QString LocalizationManager::junkFilterDesc(int mb) const {
    if (isEnglish())
        return QStringLiteral("< ") + QString::number(mb) + QStringLiteral(" MB auto-filter");
    return QStringLiteral("< ") + QString::number(mb) + QStringLiteral(" MB 自动排查");
}

QString LocalizationManager::cancelAll() const {
    return isEnglish() ? QStringLiteral("Cancel All") : QStringLiteral("取消全部");
}

QString LocalizationManager::continueUpload() const {
    return isEnglish() ? QStringLiteral("Resume Upload") : QStringLiteral("继续上传");
}

QString LocalizationManager::pauseUpload() const {
    return isEnglish() ? QStringLiteral("Pause") : QStringLiteral("暂停");
}

QString LocalizationManager::startSyncTitle(int count, const QString& bytesStr) const {
    if (isEnglish())
        return QStringLiteral("🚀 Start Syncing ") + QString::number(count) + QStringLiteral(" Items (") + bytesStr +
               QStringLiteral(")");
    return QStringLiteral("🚀 开始同步选中的 ") + QString::number(count) + QStringLiteral(" 个素材 (共 ") + bytesStr +
           QStringLiteral(")");
}

QString LocalizationManager::connectAccountFirst() const {
    return isEnglish() ? QStringLiteral("Please connect Google account to start sync")
                       : QStringLiteral("请先连接 Google 账号以开启同步");
}

QString LocalizationManager::insertDeviceFirst() const {
    return isEnglish() ? QStringLiteral("Please connect a DJI device") : QStringLiteral("请插入 DJI 设备");
}

QString LocalizationManager::selectFilesFirst() const {
    return isEnglish() ? QStringLiteral("Please select files to sync from the list")
                       : QStringLiteral("请在上方列表中勾选要同步的文件");
}

QString LocalizationManager::preferencesAndAccount() const {
    return isEnglish() ? QStringLiteral("Preferences & Google Account...")
                       : QStringLiteral("偏好设置与 Google 账号...");
}

QString LocalizationManager::quit() const {
    return isEnglish() ? QStringLiteral("Quit") : QStringLiteral("退出");
}

QString LocalizationManager::singleDeleteConfirmTitle() const {
    return isEnglish() ? QStringLiteral("Delete Media File Completely?") : QStringLiteral("确认彻底删除素材？");
}

QString LocalizationManager::singleDeleteConfirmMsg(const QString& filename, const QString& sizeStr) const {
    if (isEnglish())
        return QStringLiteral("File: ") + filename + QStringLiteral("\nSize: ") + sizeStr +
               QStringLiteral(
                   "\n\nThis will permanently delete the file from the SD card to free space. This cannot be undone!");
    return QStringLiteral("文件：") + filename + QStringLiteral("\n大小：") + sizeStr +
           QStringLiteral("\n\n该操作将直接从相机 SD 卡/存储中彻底删除该文件以释放空间，此操作不可撤销！");
}

QString LocalizationManager::batchDeleteConfirmTitle() const {
    return isEnglish() ? QStringLiteral("Batch Clean Media Files?") : QStringLiteral("确认批量清理素材？");
}

QString LocalizationManager::batchDeleteConfirmMsg(int count, const QString& sizeStr) const {
    if (isEnglish())
        return QStringLiteral("This will permanently delete ") + QString::number(count) +
               QStringLiteral(" files from the SD card, reclaiming approx. ") + sizeStr +
               QStringLiteral(" of space!\n\nPlease make sure these files are safely backed up to Google Drive.");
    return QStringLiteral("即将从相机 SD 卡中物理彻底删除 ") + QString::number(count) +
           QStringLiteral(" 个文件，预计释放 ") + sizeStr +
           QStringLiteral(" 空间！\n\n此操作不可撤销，请确认所选文件均已安全备份至 Google Drive。");
}

QString LocalizationManager::deleteConfirmAction() const {
    return isEnglish() ? QStringLiteral("Delete Permanently") : QStringLiteral("彻底删除");
}

QString LocalizationManager::batchDeleteAction(int count) const {
    if (isEnglish())
        return QStringLiteral("Clean (") + QString::number(count) + QStringLiteral(" files)");
    return QStringLiteral("彻底清理 (") + QString::number(count) + QStringLiteral(" 个文件)");
}

QString LocalizationManager::cancel() const {
    return isEnglish() ? QStringLiteral("Cancel") : QStringLiteral("取消");
}

QString LocalizationManager::freedSpaceToast(const QString& sizeStr) const {
    if (isEnglish())
        return QStringLiteral("🗑\uFE0F Successfully freed ") + sizeStr + QStringLiteral(" on camera storage!");
    return QStringLiteral("🗑\uFE0F 成功释放 ") + sizeStr + QStringLiteral(" 相机存储空间！");
}

QString LocalizationManager::syncCompletedToast(int count, int skipped, const QString& bytesStr) const {
    if (isEnglish())
        return QStringLiteral("🎉 Sync Complete! Uploaded ") + QString::number(count) + QStringLiteral(", skipped ") +
               QString::number(skipped) + QStringLiteral(", transferred ") + bytesStr + QStringLiteral(".");
    return QStringLiteral("🎉 同步完成！已上传 ") + QString::number(count) + QStringLiteral(" 个，跳过 ") +
           QString::number(skipped) + QStringLiteral(" 个，传输流量 ") + bytesStr + QStringLiteral("。");
}

QString LocalizationManager::syncItemsFailed(int uploaded, const QStringList& failures) const {
    if (isEnglish())
        return QStringLiteral("%1 uploaded, %2 failed: %3")
            .arg(uploaded)
            .arg(failures.size())
            .arg(failures.join(QStringLiteral(", ")));
    return QStringLiteral("已上传 %1 个，%2 个失败：%3")
        .arg(uploaded)
        .arg(failures.size())
        .arg(failures.join(QStringLiteral("；")));
}

QString LocalizationManager::preferencesTitle() const {
    return isEnglish() ? QStringLiteral("Preferences") : QStringLiteral("偏好设置");
}

QString LocalizationManager::languageSetting() const {
    return isEnglish() ? QStringLiteral("Display Language / 界面语言") : QStringLiteral("界面语言 / Language");
}

QString LocalizationManager::credentialsSection() const {
    return isEnglish() ? QStringLiteral("1. Google Cloud Credentials") : QStringLiteral("1. Google Cloud 凭证配置");
}

QString LocalizationManager::paste() const {
    return isEnglish() ? QStringLiteral("Paste") : QStringLiteral("粘贴");
}

QString LocalizationManager::saveToKeychain() const {
    return PlatformTexts::saveToKeychain(isEnglish());
}

QString LocalizationManager::authStatusSection() const {
    return isEnglish() ? QStringLiteral("2. Authorization Status") : QStringLiteral("2. 账号授权状态");
}

QString LocalizationManager::connectedGoogleDrive() const {
    return isEnglish() ? QStringLiteral("Connected to Google Drive") : QStringLiteral("已成功连接 Google Drive");
}

QString LocalizationManager::notAuthorizedGoogleDrive() const {
    return isEnglish() ? QStringLiteral("Google Account Not Authorized") : QStringLiteral("尚未授权 Google 账号");
}

QString LocalizationManager::currentAccountLabel(const QString& email) const {
    if (isEnglish())
        return QStringLiteral("Account: ") + email;
    return QStringLiteral("当前账号: ") + email;
}

QString LocalizationManager::signOut() const {
    return isEnglish() ? QStringLiteral("Sign Out") : QStringLiteral("退出登录");
}

QString LocalizationManager::signInGoogle() const {
    return isEnglish() ? QStringLiteral("Sign in with Google") : QStringLiteral("立即登录 Google 账号");
}

QString LocalizationManager::openingBrowser() const {
    return isEnglish() ? QStringLiteral("Opening browser...") : QStringLiteral("正在打开浏览器...");
}

QString LocalizationManager::signInWaiting() const {
    return isEnglish() ? QStringLiteral("Waiting for the sign-in in your browser…")
                       : QStringLiteral("正在等待浏览器中完成登录…");
}

QString LocalizationManager::browserOpenFailed() const {
    return isEnglish() ? QStringLiteral("Could not open a browser. Open this address in a browser to sign in:")
                       : QStringLiteral("无法打开浏览器。请在浏览器中打开以下地址完成登录：");
}

QString LocalizationManager::browserOpenedHint() const {
    return isEnglish() ? QStringLiteral("No browser window? Open this address in one:")
                       : QStringLiteral("浏览器没有打开？请手动打开以下地址：");
}

QString LocalizationManager::copyLink() const {
    return isEnglish() ? QStringLiteral("Copy Link") : QStringLiteral("复制链接");
}

QString LocalizationManager::signInAddress() const {
    return isEnglish() ? QStringLiteral("Sign-in Address") : QStringLiteral("登录地址");
}

QString LocalizationManager::linkCopied() const {
    return isEnglish() ? QStringLiteral("Copied") : QStringLiteral("已复制");
}

QString LocalizationManager::cancelSignIn() const {
    return isEnglish() ? QStringLiteral("Cancel Sign-in") : QStringLiteral("取消登录");
}

QString LocalizationManager::signInTimedOut() const {
    return isEnglish() ? QStringLiteral("The sign-in timed out: the browser never returned. Try again.")
                       : QStringLiteral("登录超时：浏览器没有返回授权结果，请重试。");
}

QString LocalizationManager::clientIdName() const {
    return isEnglish() ? QStringLiteral("Client ID") : QStringLiteral("客户端 ID");
}

QString LocalizationManager::clientSecretName() const {
    return isEnglish() ? QStringLiteral("Client Secret") : QStringLiteral("客户端密钥");
}

QString LocalizationManager::pasteClientId() const {
    return isEnglish() ? QStringLiteral("Paste Client ID") : QStringLiteral("粘贴客户端 ID");
}

QString LocalizationManager::pasteClientSecret() const {
    return isEnglish() ? QStringLiteral("Paste Client Secret") : QStringLiteral("粘贴客户端密钥");
}

QString LocalizationManager::pasteTargetFolder() const {
    return isEnglish() ? QStringLiteral("Paste Target Directory") : QStringLiteral("粘贴目标目录");
}

QString LocalizationManager::showSecret() const {
    return isEnglish() ? QStringLiteral("Show Client Secret") : QStringLiteral("显示客户端密钥");
}

QString LocalizationManager::hideSecret() const {
    return isEnglish() ? QStringLiteral("Hide Client Secret") : QStringLiteral("隐藏客户端密钥");
}

QString LocalizationManager::targetFolderName() const {
    return isEnglish() ? QStringLiteral("Target Directory") : QStringLiteral("目标目录");
}

QString LocalizationManager::decreaseThreshold() const {
    return isEnglish() ? QStringLiteral("Decrease Junk Video Threshold") : QStringLiteral("减小废片过滤阈值");
}

QString LocalizationManager::increaseThreshold() const {
    return isEnglish() ? QStringLiteral("Increase Junk Video Threshold") : QStringLiteral("增大废片过滤阈值");
}

QString LocalizationManager::targetFolderSection() const {
    return isEnglish() ? QStringLiteral("3. Google Drive Target Folder & Rules")
                       : QStringLiteral("3. Google Drive 目标目录与过滤规则");
}

QString LocalizationManager::targetFolderLabel() const {
    return isEnglish() ? QStringLiteral("Target Directory (Folder name or Google Drive link/ID):")
                       : QStringLiteral("目标目录 (支持文件夹名称或直接粘贴 Google Drive 网址/ID):");
}

QString LocalizationManager::createDateSubfolder() const {
    return isEnglish() ? QStringLiteral("Create date subfolders (e.g.: Target/2026-09-09/)")
                       : QStringLiteral("按拍摄日期创建归档子目录 (例如: 目标目录/2026-09-09/)");
}

QString LocalizationManager::junkFilterThresholdLabel() const {
    return isEnglish() ? QStringLiteral("Junk Video Threshold:") : QStringLiteral("疑似废片过滤阈值:");
}

QString LocalizationManager::junkFilterExplanation() const {
    return isEnglish() ? QStringLiteral("(Videos smaller than this are marked as junk and unselected)")
                       : QStringLiteral("(小于此大小的视频标记为废片并不默认勾选)");
}

QString LocalizationManager::saveTargetSettingsBtn() const {
    return isEnglish() ? QStringLiteral("Save Target Folder & Filter Rules") : QStringLiteral("保存目标目录与过滤配置");
}

QString LocalizationManager::credentialsSavedSuccess() const {
    return PlatformTexts::credentialsSavedSuccess(isEnglish());
}

QString LocalizationManager::targetSettingsSavedSuccess() const {
    return isEnglish() ? QStringLiteral("✅ Target folder and filter rules saved successfully!")
                       : QStringLiteral("✅ 目标目录与过滤规则已成功保存！");
}

QString LocalizationManager::helpGuide() const {
    return isEnglish()
               ? QStringLiteral("Need credentials? Create free desktop OAuth credentials on Google Cloud Console.")
               : QStringLiteral("未创建凭证？可前往 Google Cloud Console 免费创建桌面 OAuth 凭据。");
}

QString LocalizationManager::viewGuide() const {
    return isEnglish() ? QStringLiteral("View Guide") : QStringLiteral("查看指引");
}

// This machine: start at login, where the secrets live.
QString LocalizationManager::startAtLogin() const {
    return isEnglish() ? QStringLiteral("Start Tidemark at login") : QStringLiteral("登录时启动 Tidemark");
}

QString LocalizationManager::secretsInKeyring() const {
    return PlatformTexts::secretsInKeyring(isEnglish());
}

QString LocalizationManager::secretsInFile(const QString& path) const {
    if (isEnglish())
        return QStringLiteral("Secrets are kept unencrypted in %1 (readable only by you).").arg(path);
    return QStringLiteral("凭证以未加密形式保存在 %1（仅本人可读）。").arg(path);
}

// ---- Panel: quitting during an upload, a paused run, items kept for the upload queue, accessible names ----

QString LocalizationManager::quitDuringUploadTitle() const {
    return isEnglish() ? QStringLiteral("Quit while uploading?") : QStringLiteral("正在上传，确定退出吗？");
}

QString LocalizationManager::quitDuringUploadMsg() const {
    return isEnglish() ? QStringLiteral("The upload stops at once. The next sync resumes it where it stopped.")
                       : QStringLiteral("上传将立即停止，下次同步会从停止处继续。");
}

QString LocalizationManager::stopAndQuit() const {
    return isEnglish() ? QStringLiteral("Stop and Quit") : QStringLiteral("停止并退出");
}

QString LocalizationManager::keepUploading() const {
    return isEnglish() ? QStringLiteral("Keep Uploading") : QStringLiteral("继续上传");
}

QString LocalizationManager::uploadPausedNotice() const {
    return isEnglish() ? QStringLiteral("Paused: the computer may sleep") : QStringLiteral("已暂停：电脑可正常休眠");
}

QString LocalizationManager::deleteSkippedInUploadQueue(int count) const {
    if (isEnglish())
        return QString::number(count) + QStringLiteral(" item(s) wait in the upload queue and stay on the card.");
    return QString::number(count) + QStringLiteral(" 个素材仍在上传队列中，暂不删除。");
}

QString LocalizationManager::deleteCheckProgress(int percent) const {
    if (isEnglish())
        return QStringLiteral("Checking in Drive before deleting… ") + QString::number(percent) + QLatin1Char('%');
    return QStringLiteral("删除前正在 Drive 中核对… ") + QString::number(percent) + QLatin1Char('%');
}

QString LocalizationManager::deletionReportSummary(int deleted, int kept) const {
    if (isEnglish())
        return QStringLiteral("Deleted %1, kept %2: only files Drive holds are deleted.").arg(deleted).arg(kept);
    return QStringLiteral("已删除 %1 个，保留 %2 个：只删除 Drive 中已有的文件。").arg(deleted).arg(kept);
}

QString LocalizationManager::deletionKeptLine(const QString& filename, const QString& reason) const {
    if (isEnglish())
        return QStringLiteral("Kept %1: %2").arg(filename, reason);
    return QStringLiteral("已保留 %1：%2").arg(filename, reason);
}

QString LocalizationManager::deletionReportMore(int count) const {
    if (isEnglish())
        return QStringLiteral("…and %1 more kept").arg(count);
    return QStringLiteral("……另有 %1 个已保留").arg(count);
}

QString LocalizationManager::keptNotInDrive() const {
    return isEnglish() ? QStringLiteral("not in Drive") : QStringLiteral("不在 Drive 中");
}

QString LocalizationManager::keptDriveCopyDiffers() const {
    return isEnglish() ? QStringLiteral("Drive copy differs") : QStringLiteral("Drive 中的副本与此文件不同");
}

QString LocalizationManager::keptDriveUnreachable() const {
    return isEnglish() ? QStringLiteral("Drive could not be reached") : QStringLiteral("无法连接 Drive");
}

QString LocalizationManager::keptSignInNeeded() const {
    return isEnglish() ? QStringLiteral("sign in to Google again") : QStringLiteral("需要重新登录 Google 账号");
}

QString LocalizationManager::keptChangedOnCard() const {
    return isEnglish() ? QStringLiteral("the file changed on the card") : QStringLiteral("卡上的文件已改变");
}

QString LocalizationManager::keptUnreadable() const {
    return isEnglish() ? QStringLiteral("the file could not be read") : QStringLiteral("无法读取该文件");
}

QString LocalizationManager::keptCardRemoved() const {
    return isEnglish() ? QStringLiteral("the card was removed") : QStringLiteral("存储卡已被移除");
}

QString LocalizationManager::badgeNameMatch() const {
    return isEnglish() ? QStringLiteral("Name match") : QStringLiteral("同名文件");
}

QString LocalizationManager::badgeNotInDrive() const {
    return isEnglish() ? QStringLiteral("Not in Drive") : QStringLiteral("不在 Drive 中");
}

QString LocalizationManager::badgeDriveCopyDiffers() const {
    return isEnglish() ? QStringLiteral("Drive copy differs") : QStringLiteral("副本不一致");
}

QString LocalizationManager::verifyAction() const {
    return isEnglish() ? QStringLiteral("Verify") : QStringLiteral("校验");
}

QString LocalizationManager::verifyProgress(int percent) const {
    if (isEnglish())
        return QStringLiteral("Verifying… ") + QString::number(percent) + QLatin1Char('%');
    return QStringLiteral("正在校验… ") + QString::number(percent) + QLatin1Char('%');
}

QString LocalizationManager::verifySafeToFormat(int count) const {
    if (isEnglish())
        return QStringLiteral("All ") + QString::number(count) +
               QStringLiteral(" media verified in Drive — safe to format");
    return QStringLiteral("全部 ") + QString::number(count) + QStringLiteral(" 个素材已在 Drive 中校验 — 可安全格式化");
}

QString LocalizationManager::verifyNotInDrive(int count) const {
    if (isEnglish())
        return QString::number(count) + QStringLiteral(" media not in Drive");
    return QString::number(count) + QStringLiteral(" 个素材不在 Drive 中");
}

QString LocalizationManager::verifyNotCovered(int count, const QString& sizeStr) const {
    if (isEnglish())
        return QString::number(count) + QStringLiteral(" files (") + sizeStr +
               QStringLiteral(") on the card are not synced by Tidemark — not safe to format");
    return QStringLiteral("卡上有 ") + QString::number(count) + QStringLiteral(" 个文件（") + sizeStr +
           QStringLiteral("）不在 Tidemark 同步范围内 — 不可格式化");
}

QString LocalizationManager::ejectFailureText(VolumeEjector::Failure failure, const QString& volumeName,
                                              const QString& detail) const {
    const bool english = isEnglish();
    switch (failure) {
    case VolumeEjector::Failure::none:
        return {};
    case VolumeEjector::Failure::busy:
        return english ? QStringLiteral("%1 is in use: close the programs that have files open on it, then eject again")
                             .arg(volumeName)
                       : QStringLiteral("%1 正在被使用：请关闭打开其中文件的程序后再推出").arg(volumeName);
    case VolumeEjector::Failure::refused:
        return english ? QStringLiteral("The system refused to eject %1: %2").arg(volumeName, detail)
                       : QStringLiteral("系统拒绝推出 %1：%2").arg(volumeName, detail);
    case VolumeEjector::Failure::notFound:
        return english ? QStringLiteral("%1 is no longer mounted").arg(volumeName)
                       : QStringLiteral("%1 已不再挂载").arg(volumeName);
    case VolumeEjector::Failure::unavailable:
        return english ? QStringLiteral("Cannot eject %1: the disk service (UDisks2) is not running; unmount it with "
                                        "your file manager")
                             .arg(volumeName)
                       : QStringLiteral("无法推出 %1：磁盘服务 (UDisks2) 未运行，请在文件管理器中卸载").arg(volumeName);
    }
    return {};
}

QString LocalizationManager::verifyCardRemoved() const {
    return isEnglish() ? QStringLiteral("The card was removed during verification — not verified")
                       : QStringLiteral("校验期间存储卡被移除 — 未完成校验");
}

QString LocalizationManager::verifyFailed(const QString& reason) const {
    return (isEnglish() ? QStringLiteral("Verification failed: ") : QStringLiteral("校验失败: ")) + reason;
}

QString LocalizationManager::rescanDevices() const {
    return isEnglish() ? QStringLiteral("Rescan Devices") : QStringLiteral("重新扫描设备");
}

QString LocalizationManager::uploadProgressName() const {
    return isEnglish() ? QStringLiteral("Upload Progress") : QStringLiteral("上传进度");
}

// Upload speed limit.

QString LocalizationManager::uploadSpeedLimitLabel() const {
    return isEnglish() ? QStringLiteral("Upload speed limit:") : QStringLiteral("上传限速:");
}

QString LocalizationManager::uploadSpeedUnlimited() const {
    return isEnglish() ? QStringLiteral("Unlimited") : QStringLiteral("不限速");
}

QString LocalizationManager::uploadSpeedLimitExplanation() const {
    return isEnglish() ? QStringLiteral("(MB/s, 0 = unlimited; a running upload follows within seconds)")
                       : QStringLiteral("(MB/s,0 为不限速;正在进行的上传几秒内生效)");
}

QString LocalizationManager::decreaseSpeedLimit() const {
    return isEnglish() ? QStringLiteral("Lower the upload speed limit") : QStringLiteral("降低上传限速");
}

QString LocalizationManager::increaseSpeedLimit() const {
    return isEnglish() ? QStringLiteral("Raise the upload speed limit") : QStringLiteral("提高上传限速");
}

QString LocalizationManager::signInExpiredHeader() const {
    return isEnglish() ? QStringLiteral("Sign-in expired: sign in again")
                       : QStringLiteral("Google 登录已失效，请重新登录");
}

QString LocalizationManager::signInExpiredDetail() const {
    return isEnglish() ? QStringLiteral("Google no longer accepts Tidemark's sign-in (it expired or was revoked). Sign "
                                        "in again to keep syncing; nothing was lost.")
                       : QStringLiteral("Google 已不再接受 Tidemark 的登录（已过期或被撤销）。请重新登录以继续同步，"
                                        "已上传的内容不受影响。");
}

QString LocalizationManager::signInAgain() const {
    return isEnglish() ? QStringLiteral("Sign in again") : QStringLiteral("重新登录");
}

QString LocalizationManager::signInExpiredNoticeTitle() const {
    return isEnglish() ? QStringLiteral("Tidemark needs you to sign in again")
                       : QStringLiteral("Tidemark 需要重新登录");
}

QString LocalizationManager::storageFullStopped() const {
    return isEnglish() ? QStringLiteral("Google Drive is full: the upload stopped. Free space in Drive, then sync "
                                        "again; files in progress resume.")
                       : QStringLiteral("Google Drive 存储空间已满，上传已停止。请释放云端空间后再同步，"
                                        "未完成的文件会继续上传。");
}

QString LocalizationManager::dailyUploadLimitReached() const {
    return isEnglish() ? QStringLiteral("Drive's daily upload limit reached; the next sync resumes")
                       : QStringLiteral("已达到 Google Drive 每日上传上限，下次同步时继续");
}

QString LocalizationManager::waitingForDrive(int seconds) const {
    return isEnglish() ? QStringLiteral("Waiting for Google Drive, retrying in %1 s").arg(seconds)
                       : QStringLiteral("正在等待 Google Drive，%1 秒后重试").arg(seconds);
}

QString LocalizationManager::driveSpaceShortfall(const QString& freeStr, const QString& neededStr) const {
    return isEnglish() ? QStringLiteral("Drive has %1 free; the selection needs %2").arg(freeStr, neededStr)
                       : QStringLiteral("Google Drive 剩余 %1，所选素材需要 %2").arg(freeStr, neededStr);
}

QString LocalizationManager::runStoppedDone(int uploaded, int skipped, const QString& bytesStr) const {
    return isEnglish()
               ? QStringLiteral("Before it stopped: %1 uploaded, %2 skipped, %3 transferred.")
                     .arg(uploaded)
                     .arg(skipped)
                     .arg(bytesStr)
               : QStringLiteral("停止前已上传 %1 个，跳过 %2 个，传输 %3。").arg(uploaded).arg(skipped).arg(bytesStr);
}

QString LocalizationManager::folderNotReachable() const {
    return isEnglish() ? QStringLiteral("Tidemark cannot reach this folder. With the Drive permission it asks for "
                                        "(drive.file) Tidemark can use only folders it made itself, in My Drive (not "
                                        "in a shared drive): enter a folder name, or the link of a folder Tidemark "
                                        "made.")
                       : QStringLiteral("Tidemark 无法访问此文件夹。Tidemark 申请的 Drive 权限 (drive.file) "
                                        "只允许使用它自己在“我的云端硬盘”中创建的文件夹（不支持共享云端硬盘）："
                                        "请填写文件夹名称，或 Tidemark 创建的文件夹链接。");
}

QString LocalizationManager::folderIsNotFolder() const {
    return isEnglish() ? QStringLiteral("This link names a file, not a folder: paste the link of a folder.")
                       : QStringLiteral("该链接指向文件而不是文件夹，请粘贴文件夹链接。");
}

// Card lifecycle

QString LocalizationManager::autoSyncOnInsert() const {
    return isEnglish() ? QStringLiteral("Sync automatically when a card is inserted")
                       : QStringLiteral("插入存储卡时自动同步");
}

QString LocalizationManager::autoSyncExplanation() const {
    return isEnglish() ? QStringLiteral("The card's new media upload without a click; a notice gives the card's "
                                        "verdict when they are in Drive.")
                       : QStringLiteral("无需点击即上传存储卡中的新素材；上传完成后，通知会告知该卡的校验结果。");
}

QString LocalizationManager::ejectAction() const {
    return isEnglish() ? QStringLiteral("Eject") : QStringLiteral("推出");
}

QString LocalizationManager::openPanelAction() const {
    return isEnglish() ? QStringLiteral("Open") : QStringLiteral("打开");
}

QString LocalizationManager::verdictNoticeTitle(const QString& volumeName, const QString& verdict) const {
    return (isEnglish() ? QStringLiteral("%1: %2") : QStringLiteral("%1：%2")).arg(volumeName, verdict);
}

QString LocalizationManager::verdictNoticeHint() const {
    return isEnglish() ? QStringLiteral("To eject the card, open Tidemark from its tray icon.")
                       : QStringLiteral("如需推出存储卡，请从托盘图标打开 Tidemark。");
}

QString LocalizationManager::ejectDone(const QString& volumeName) const {
    return (isEnglish() ? QStringLiteral("%1 can be removed now") : QStringLiteral("现在可以取出 %1")).arg(volumeName);
}

QString LocalizationManager::ejectRefusedWhileReading(const QString& volumeName) const {
    return (isEnglish() ? QStringLiteral("%1 is being read by a sync or a check: let it end or cancel it, then eject")
                        : QStringLiteral("%1 正在被同步或校验读取：请等待其结束或取消后再推出"))
        .arg(volumeName);
}

QString LocalizationManager::ejectCardNamed(const QString& volumeName) const {
    return (isEnglish() ? QStringLiteral("Eject %1") : QStringLiteral("推出 %1")).arg(volumeName);
}

// Tray

QString LocalizationManager::trayOpen() const {
    return isEnglish() ? QStringLiteral("Open Tidemark") : QStringLiteral("打开 Tidemark");
}

QString LocalizationManager::trayPause() const {
    return isEnglish() ? QStringLiteral("Pause Upload") : QStringLiteral("暂停上传");
}

QString LocalizationManager::trayResume() const {
    return isEnglish() ? QStringLiteral("Resume Upload") : QStringLiteral("继续上传");
}

QString LocalizationManager::trayPreferences() const {
    return isEnglish() ? QStringLiteral("Preferences…") : QStringLiteral("偏好设置…");
}

QString LocalizationManager::trayQuit() const {
    return isEnglish() ? QStringLiteral("Quit Tidemark") : QStringLiteral("退出 Tidemark");
}

QString LocalizationManager::trayNoCard() const {
    return isEnglish() ? QStringLiteral("No card connected") : QStringLiteral("未连接存储卡");
}

QString LocalizationManager::trayCardsConnected(int count) const {
    if (isEnglish())
        return count == 1 ? QStringLiteral("1 card connected") : QStringLiteral("%1 cards connected").arg(count);
    return QStringLiteral("已连接 %1 张存储卡").arg(count);
}

QString LocalizationManager::trayUploading(int percent, int fileNumber, int fileCount) const {
    return (isEnglish() ? QStringLiteral("Uploading %1% (file %2 of %3)")
                        : QStringLiteral("正在上传 %1%（第 %2/%3 个文件）"))
        .arg(percent)
        .arg(fileNumber)
        .arg(fileCount);
}

QString LocalizationManager::trayPaused() const {
    return isEnglish() ? QStringLiteral("Upload paused") : QStringLiteral("上传已暂停");
}

QString LocalizationManager::trayWaitingForDrive() const {
    return isEnglish() ? QStringLiteral("Waiting for Google Drive") : QStringLiteral("正在等待 Google Drive");
}

QString LocalizationManager::trayStopped(const QString& reason) const {
    return (isEnglish() ? QStringLiteral("Sync stopped: %1") : QStringLiteral("同步已停止：%1")).arg(reason);
}
