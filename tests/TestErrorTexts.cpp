#include "account/AuthError.h"
#include "common/SharedFileLock.h"
#include "drive/DriveRequestError.h"
#include "drive/DriveUnauthorizedError.h"
#include "media/ConnectedDevice.h"
#include "texts/Translations.h"
#include "upload/SourceFileError.h"
#include "upload/UploadError.h"

#include <QTest>

#include <functional>

using ErrorText = std::function<QString()>;
Q_DECLARE_METATYPE(ErrorText)

// Every error the user can read, in the interface language: English, and the Chinese the product always had.
class TestErrorTexts : public QObject {
    Q_OBJECT

    using Text = ErrorText;

private Q_SLOTS:
    void cleanupTestCase() { Translations::install(QStringLiteral("en")); }

    void description_data() {
        QTest::addColumn<Text>("text");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        using A = AuthError::Kind;
        const auto auth = [](A kind, const QString& detail = {}) -> Text {
            return [kind, detail] { return AuthError(kind, detail).localizedDescription(); };
        };
        QTest::newRow("auth tokenExchangeFailed")
            << auth(A::tokenExchangeFailed, QStringLiteral("invalid_grant"))
            << QStringLiteral("Could not exchange the authorization code for a token: invalid_grant")
            << QStringLiteral("通过授权码换取 Token 失败: invalid_grant");
        QTest::newRow("auth missingClientCredentials")
            << auth(A::missingClientCredentials)
            << QStringLiteral("The Google Cloud Client ID or Client Secret is not set: set them in the preferences.")
            << QStringLiteral("尚未配置 Google Cloud Client ID 或 Client Secret，请前往设置配置。");
        QTest::newRow("auth invalidAuthorizationURL")
            << auth(A::invalidAuthorizationURL) << QStringLiteral("Could not build a valid OAuth authorization link.")
            << QStringLiteral("无法构建合法的 OAuth 授权请求链接。");
        QTest::newRow("auth listenerFailed")
            << auth(A::listenerFailed)
            << QStringLiteral("Could not listen for the sign-in on 127.0.0.1; the port may be in use.")
            << QStringLiteral("启动本地 127.0.0.1 授权回调监听失败，端口可能被占用。");
        QTest::newRow("auth userCancelled")
            << auth(A::userCancelled) << QStringLiteral("The sign-in in the browser was cancelled.")
            << QStringLiteral("用户已取消网页端授权。");
        QTest::newRow("auth notAuthenticated")
            << auth(A::notAuthenticated) << QStringLiteral("Not signed in to a Google account: sign in first.")
            << QStringLiteral("尚未登录 Google 账号，请在控制台先点击授权登录。");
        QTest::newRow("auth signInExpired")
            << auth(A::signInExpired) << QStringLiteral("The Google sign-in expired or was revoked: sign in again.")
            << QStringLiteral("Google 登录已过期或已被撤销，请重新登录。");
        QTest::newRow("auth tokenServiceUnavailable")
            << auth(A::tokenServiceUnavailable, QStringLiteral("503"))
            << QStringLiteral("Google's sign-in service is unavailable for now (status 503); try again later.")
            << QStringLiteral("Google 登录服务暂时不可用 (状态码 503)，稍后重试。");

        const auto upload = [](UploadError error) -> Text { return [error] { return error.localizedDescription(); }; };
        QTest::newRow("upload failedToCreateSession")
            << upload(UploadError::failedToCreateSession(QStringLiteral("quota")))
            << QStringLiteral("Could not start the Google Drive upload session: quota")
            << QStringLiteral("初始化 Google Drive 上传会话失败: quota");
        QTest::newRow("upload chunkUploadFailed") << upload(UploadError::chunkUploadFailed(503, QStringLiteral("busy")))
                                                  << QStringLiteral("Chunk upload failed (status 503): busy")
                                                  << QStringLiteral("分片上传失败 (状态码 503): busy");
        QTest::newRow("upload fileNotFound") << upload(UploadError::fileNotFound())
                                             << QStringLiteral("The source file does not exist or cannot be read.")
                                             << QStringLiteral("本地源文件不存在或无法读取。");
        QTest::newRow("upload cancelled")
            << upload(UploadError::cancelled()) << QStringLiteral("The upload was cancelled by the user.")
            << QStringLiteral("上传已被用户主动取消。");
        QTest::newRow("upload verificationFailed")
            << upload(UploadError::verificationFailed())
            << QStringLiteral("Upload check failed: the file in Drive differs from the local file.")
            << QStringLiteral("上传校验失败：云端文件与本地文件内容不一致。");
        QTest::newRow("upload storageQuotaExceeded") << upload(UploadError::storageQuotaExceeded())
                                                     << QStringLiteral("Google Drive is full: the upload stopped.")
                                                     << QStringLiteral("Google Drive 存储空间已满，上传已停止。");
        QTest::newRow("upload dailyUploadLimit")
            << upload(UploadError::dailyUploadLimit())
            << QStringLiteral("Google Drive's daily upload limit is reached: the next sync goes on.")
            << QStringLiteral("已达到 Google Drive 每日上传上限，下次同步时继续。");
        QTest::newRow("upload notEnoughSpace")
            << upload(UploadError::notEnoughSpace(1'500'000'000, 2'000'000'000))
            << QStringLiteral("Not enough space in Google Drive: 1.5 GB free, the selection needs 2 GB.")
            << QStringLiteral("Google Drive 剩余空间不足：剩余 1.5 GB，所选素材需要 2 GB。");

        using D = DriveRequestError::Kind;
        const auto drive = [](D kind) -> Text {
            return
                [kind] { return DriveRequestError(kind, 500, QStringLiteral("backendError")).localizedDescription(); };
        };
        QTest::newRow("drive folderNotFound")
            << drive(D::folderNotFound)
            << QStringLiteral("Could not look up the Google Drive folder (status 500): backendError")
            << QStringLiteral("查找 Google Drive 文件夹失败 (状态码 500): backendError");
        QTest::newRow("drive folderNotCreated")
            << drive(D::folderNotCreated)
            << QStringLiteral("Could not create the Google Drive folder (status 500): backendError")
            << QStringLiteral("创建 Google Drive 文件夹失败 (状态码 500): backendError");
        QTest::newRow("drive sessionNotCreated")
            << drive(D::sessionNotCreated)
            << QStringLiteral("Could not start the Google Drive upload session (status 500): backendError")
            << QStringLiteral("初始化 Google Drive 上传会话失败 (状态码 500): backendError");
        QTest::newRow("drive sessionQueryFailed")
            << drive(D::sessionQueryFailed)
            << QStringLiteral("Could not query the Google Drive upload session (status 500): backendError")
            << QStringLiteral("查询 Google Drive 上传会话失败 (状态码 500): backendError");
        QTest::newRow("drive fileQueryFailed")
            << drive(D::fileQueryFailed)
            << QStringLiteral("Could not query the Google Drive file (status 500): backendError")
            << QStringLiteral("查询 Google Drive 文件失败 (状态码 500): backendError");
        QTest::newRow("drive fileNotTrashed")
            << drive(D::fileNotTrashed)
            << QStringLiteral("Could not move the Google Drive file to the trash (status 500): backendError")
            << QStringLiteral("将 Google Drive 文件移到回收站失败 (状态码 500): backendError");
        // Said as itself, not as the account query that follows it in the list.
        QTest::newRow("drive folderNotReachable")
            << drive(D::folderNotReachable)
            << QStringLiteral("Cannot reach the target Google Drive folder (Tidemark can use only folders it created) "
                              "(status 500): backendError")
            << QStringLiteral("无法访问目标 Google Drive 文件夹（Tidemark 只能使用它自己创建的文件夹） (状态码 500): "
                              "backendError");
        QTest::newRow("drive aboutQueryFailed")
            << drive(D::aboutQueryFailed)
            << QStringLiteral("Could not query the Google Drive account (status 500): backendError")
            << QStringLiteral("查询 Google Drive 账号信息失败 (状态码 500): backendError");
        QTest::newRow("drive unauthorized")
            << Text([] { return DriveUnauthorizedError(QByteArray()).localizedDescription(); })
            << QStringLiteral("Google Drive refused the access token (status 401): sign in again.")
            << QStringLiteral("Google Drive 拒绝了访问令牌 (状态码 401)，请重新登录。");

        QTest::newRow("source file changed") << Text([] {
            return SourceFileError::changedDuringUpload(QStringLiteral("/card/DCIM/a.MP4")).localizedDescription();
        }) << QStringLiteral("The source file changed during the upload: /card/DCIM/a.MP4")
                                             << QStringLiteral("本地源文件在上传过程中发生了变化：/card/DCIM/a.MP4");

        using F = SharedFileLock::Failure;
        const auto lock = [](F failure, const QString& holder) -> Text {
            return [failure, holder] {
                return SharedFileLock::describeFailure(failure, holder, QStringLiteral("ledger.json"));
            };
        };
        QTest::newRow("lock held") << lock(F::heldElsewhere, QString())
                                   << QStringLiteral("ledger.json is in use by another process")
                                   << QStringLiteral("ledger.json 正被另一个进程占用");
        QTest::newRow("lock held by") << lock(F::heldElsewhere, QStringLiteral("PID 7, tidemark-cli"))
                                      << QStringLiteral(
                                             "ledger.json is in use by another process (PID 7, tidemark-cli)")
                                      << QStringLiteral("ledger.json 正被另一个进程占用（PID 7, tidemark-cli）");
        QTest::newRow("lock disk full") << lock(F::diskFull, QString())
                                        << QStringLiteral("The disk is full: cannot write ledger.json")
                                        << QStringLiteral("磁盘已满，无法写入 ledger.json");
        QTest::newRow("lock not writable")
            << lock(F::notWritable, QString())
            << QStringLiteral("The application folder is read-only or not writable: cannot write ledger.json")
            << QStringLiteral("应用文件夹只读或没有写入权限，无法写入 ledger.json");
        QTest::newRow("lock other") << lock(F::other, QString()) << QStringLiteral("Cannot write ledger.json")
                                    << QStringLiteral("无法写入 ledger.json");

        const auto device = [](const char* mount, DJIDeviceType type) -> Text {
            return [mount, type] { return ConnectedDevice::fromMountPath(QLatin1String(mount), type).displayName(); };
        };
        QTest::newRow("device card") << device("/media/SD_CARD", DJIDeviceType::genericDJI)
                                     << QStringLiteral("DJI Media Device (card reader/direct) (memory card)")
                                     << QStringLiteral("DJI 媒体设备 (读卡器/直连) (存储卡)");
        QTest::newRow("device body") << device("/media/x360", DJIDeviceType::dji360)
                                     << QStringLiteral("DJI 360 Camera (internal storage)")
                                     << QStringLiteral("DJI 360 全景相机 (机身存储)");
    }
    void description() {
        QFETCH(Text, text);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        Translations::install(QStringLiteral("en"));
        QCOMPARE(text(), english);
        Translations::install(QStringLiteral("zh_CN"));
        QCOMPARE(text(), chinese);
    }
};

QTEST_GUILESS_MAIN(TestErrorTexts)
#include "TestErrorTexts.moc"
