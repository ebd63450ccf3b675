/*
 * Checks that every user-facing error text, and two connected-device names, read exactly as
 * expected in English and in Simplified Chinese. The test is data-driven. description_data adds
 * one row per message, and each row holds a callable that builds the text, followed by the
 * expected English and Chinese strings. description installs English, calls the callable and
 * compares, then installs zh_CN, calls the same callable again and compares. Because the text is
 * rebuilt after each install, a message must follow the current language rather than the one
 * active when the error object was made. cleanupTestCase restores English once the rows are done.
 */
#include "account/AuthError.h"
#include "common/NetworkError.h"
#include "common/SharedFileLock.h"
#include "drive/DriveAnswerText.h"
#include "drive/DriveRequestError.h"
#include "drive/DriveUnauthorizedError.h"
#include "media/ConnectedDevice.h"
#include "texts/Translations.h"
#include "upload/SourceFileError.h"
#include "upload/UploadError.h"

#include <QTest>

#include <functional>

using ErrorText = std::function<QString()>;
// Registers std::function<QString()> with Qt's metatype system so QTest::addColumn and QFETCH can
// carry it inside a QVariant; without this the Text column will not compile.
Q_DECLARE_METATYPE(ErrorText)

// Every error the user can read, in the interface language: English, and the Chinese the product always had.
class TestErrorTexts : public QObject {
    Q_OBJECT

    using Text = ErrorText;

private Q_SLOTS:
    // description ends each row with zh_CN installed, so this puts English back after the last
    // row.
    void cleanupTestCase() { Translations::install(QStringLiteral("en")); }

    // Every row pushes a Text, then the English string, then the Chinese string, in that order;
    // QTest matches values to columns by position, so a swapped pair would compare against the
    // wrong language.
    void description_data() {
        QTest::addColumn<Text>("text");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        using A = AuthError::Kind;
        // Returns a callable instead of a string so the description is built inside description,
        // after a language has been installed. A string built here would be fixed in whichever
        // language was active when the data function ran. The detail defaults to empty, and the
        // rows that omit it expect no trailing detail.
        const auto auth = [](A kind, const QString& detail = {}) -> Text {
            return [kind, detail] { return AuthError(kind, detail).localizedDescription(); };
        };
        // The detail text is appended unchanged after a colon in both languages.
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
        // The status reaches AuthError as the detail string "503", and the expected text shows it
        // inside the status parentheses.
        QTest::newRow("auth tokenServiceUnavailable")
            << auth(A::tokenServiceUnavailable, QStringLiteral("503"))
            << QStringLiteral("Google's sign-in service is unavailable for now (status 503); try again later.")
            << QStringLiteral("Google 登录服务暂时不可用 (状态码 503)，稍后重试。");

        // The UploadError is captured by value, so each call describes the same error object in
        // whichever language is installed at that moment.
        const auto upload = [](UploadError error) -> Text { return [error] { return error.localizedDescription(); }; };
        // The expected text joins a session prefix with the same 403 sentence that the "answer
        // 403, refusal" row expects, with "quota" standing as the quoted message.
        QTest::newRow("upload failedToCreateSession")
            << upload(UploadError::failedToCreateSession(403, QStringLiteral("quota")))
            << QStringLiteral(
                   "Could not start the Google Drive upload session: Google Drive refused the request (status 403): "
                   "quota")
            << QStringLiteral("初始化 Google Drive 上传会话失败: Google Drive 拒绝了请求 (状态码 403): quota");
        // With status 503 the body "busy" does not appear; the unavailable sentence replaces it,
        // as in the "answer 503, JSON" row.
        QTest::newRow("upload chunkUploadFailed")
            << upload(UploadError::chunkUploadFailed(503, QStringLiteral("busy")))
            << QStringLiteral("Could not upload the file to Google Drive: Google Drive is unavailable for now (status "
                              "503); try again later.")
            << QStringLiteral("上传文件到 Google Drive 失败: Google Drive 暂时不可用 (状态码 503)，请稍后重试。");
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
        // 1'500'000'000 and 2'000'000'000 bytes are expected as "1.5 GB" and "2 GB". The expected
        // strings therefore use 10^9 bytes per GB and drop a trailing ".0".
        QTest::newRow("upload notEnoughSpace")
            << upload(UploadError::notEnoughSpace(1'500'000'000, 2'000'000'000))
            << QStringLiteral("Not enough space in Google Drive: 1.5 GB free, the selection needs 2 GB.")
            << QStringLiteral("Google Drive 剩余空间不足：剩余 1.5 GB，所选素材需要 2 GB。");

        using D = DriveRequestError::Kind;
        // Every kind here is built with status 500 and body "backendError", so these rows differ
        // only in their leading phrase. Each one expects the unavailable-for-now sentence for
        // status 500.
        const auto drive = [](D kind) -> Text {
            return
                [kind] { return DriveRequestError(kind, 500, QStringLiteral("backendError")).localizedDescription(); };
        };
        QTest::newRow("drive folderNotFound")
            << drive(D::folderNotFound)
            << QStringLiteral("Could not look up the Google Drive folder: Google Drive is unavailable for now (status "
                              "500); try again later.")
            << QStringLiteral("查找 Google Drive 文件夹失败: Google Drive 暂时不可用 (状态码 500)，请稍后重试。");
        QTest::newRow("drive folderNotCreated")
            << drive(D::folderNotCreated)
            << QStringLiteral("Could not create the Google Drive folder: Google Drive is unavailable for now (status "
                              "500); try again later.")
            << QStringLiteral("创建 Google Drive 文件夹失败: Google Drive 暂时不可用 (状态码 500)，请稍后重试。");
        QTest::newRow("drive sessionNotCreated")
            << drive(D::sessionNotCreated)
            << QStringLiteral("Could not start the Google Drive upload session: Google Drive is unavailable for now "
                              "(status 500); try again later.")
            << QStringLiteral("初始化 Google Drive 上传会话失败: Google Drive 暂时不可用 (状态码 500)，请稍后重试。");
        QTest::newRow("drive sessionQueryFailed")
            << drive(D::sessionQueryFailed)
            << QStringLiteral("Could not query the Google Drive upload session: Google Drive is unavailable for now "
                              "(status 500); try again later.")
            << QStringLiteral("查询 Google Drive 上传会话失败: Google Drive 暂时不可用 (状态码 500)，请稍后重试。");
        QTest::newRow("drive fileQueryFailed")
            << drive(D::fileQueryFailed)
            << QStringLiteral("Could not query the Google Drive file: Google Drive is unavailable for now (status "
                              "500); try again later.")
            << QStringLiteral("查询 Google Drive 文件失败: Google Drive 暂时不可用 (状态码 500)，请稍后重试。");
        QTest::newRow("drive fileNotTrashed")
            << drive(D::fileNotTrashed)
            << QStringLiteral("Could not move the Google Drive file to the trash: Google Drive is unavailable for now "
                              "(status 500); try again later.")
            << QStringLiteral("将 Google Drive 文件移到回收站失败: Google Drive 暂时不可用 (状态码 500)，请稍后重试。");
        // Said as itself, not as the account query that follows it in the list.
        QTest::newRow("drive folderNotReachable")
            << Text([] {
                   // Unlike the other kinds, this one expects no status sentence. The 404 status
                   // is not described, and the detail string is printed verbatim after a fixed
                   // phrase.
                   return DriveRequestError(D::folderNotReachable, 404, QStringLiteral("1AbCdEfGhIjKlMnOp"))
                       .localizedDescription();
               })
            << QStringLiteral("Cannot reach the target Google Drive folder (Tidemark can use only folders it created): "
                              "1AbCdEfGhIjKlMnOp")
            << QStringLiteral("无法访问目标 Google Drive 文件夹（Tidemark 只能使用它自己创建的文件夹）: "
                              "1AbCdEfGhIjKlMnOp");
        QTest::newRow("drive aboutQueryFailed")
            << drive(D::aboutQueryFailed)
            << QStringLiteral("Could not query the Google Drive account: Google Drive is unavailable for now (status "
                              "500); try again later.")
            << QStringLiteral("查询 Google Drive 账号信息失败: Google Drive 暂时不可用 (状态码 500)，请稍后重试。");
        // Built from an empty body, this row expects the same sentence as the "answer 401" row,
        // with no detail added.
        QTest::newRow("drive unauthorized")
            << Text([] { return DriveUnauthorizedError(QByteArray()).localizedDescription(); })
            << QStringLiteral("Google Drive refused the access token (status 401): sign in again.")
            << QStringLiteral("Google Drive 拒绝了访问令牌 (状态码 401)，请重新登录。");

        // Drive's answers as Google words them: a sentence, never the raw body.
        const auto answer = [](int status, const char* body) -> Text {
            // The body pointers are string literals, so capturing them raw stays valid. The body
            // is decoded from UTF-8 on each call.
            return [status, body] { return DriveAnswerText::describe(status, QString::fromUtf8(body)); };
        };
        // The body's reason is backendError with status 503. The expected text is only the
        // unavailable sentence, and Google's message field is not quoted.
        const char* const backendError =
            R"({"error": {"code": 503, "message": "The service is currently unavailable.", "errors": [{"message": )"
            R"("The service is currently unavailable.", "domain": "global", "reason": "backendError"}]}})";
        QTest::newRow("answer 503, JSON")
            << answer(503, backendError)
            << QStringLiteral("Google Drive is unavailable for now (status 503); try again later.")
            << QStringLiteral("Google Drive 暂时不可用 (状态码 503)，请稍后重试。");
        // Same status as the next row, but the reason rateLimitExceeded selects the
        // too-many-requests sentence, and Google's message is left out.
        QTest::newRow("answer 403, rate limit")
            << answer(403, R"({"error": {"code": 403, "message": "Rate Limit Exceeded", "errors": [{"reason": )"
                           R"("rateLimitExceeded"}]}})")
            << QStringLiteral("Google Drive is receiving too many requests (status 403); try again in a few minutes.")
            << QStringLiteral("Google Drive 收到的请求过多 (状态码 403)，请过几分钟再试。");
        // With any other 403 reason shown here, Google's message is quoted verbatim, and it stays
        // in English even in the Chinese row.
        QTest::newRow("answer 403, refusal")
            << answer(403, R"({"error": {"code": 403, "message": "The user does not have sufficient permissions for )"
                           R"(this file.", "errors": [{"reason": "insufficientFilePermissions"}]}})")
            << QStringLiteral("Google Drive refused the request (status 403): The user does not have sufficient "
                              "permissions for this file.")
            << QStringLiteral("Google Drive 拒绝了请求 (状态码 403): The user does not have sufficient permissions for "
                              "this file.");
        // An HTML body yields no message to quote, so the sentence ends right after the status.
        QTest::newRow("answer 400, HTML page") << answer(400, "<!DOCTYPE html><html><body>Bad Request</body></html>")
                                               << QStringLiteral("Google Drive refused the request (status 400).")
                                               << QStringLiteral("Google Drive 拒绝了请求 (状态码 400)。");
        // A 404 gets its own sentence regardless of the plain-text body.
        QTest::newRow("answer 404") << answer(404, "Not Found")
                                    << QStringLiteral("Google Drive no longer knows this item (status 404).")
                                    << QStringLiteral("Google Drive 中已找不到该项目 (状态码 404)。");
        // A 401 yields the sign-in-again sentence even when the JSON body is empty.
        QTest::newRow("answer 401") << answer(401, "{}")
                                    << QStringLiteral(
                                           "Google Drive refused the access token (status 401): sign in again.")
                                    << QStringLiteral("Google Drive 拒绝了访问令牌 (状态码 401)，请重新登录。");
        // A status with no sentence of its own, such as 308, gets a generic lead-in followed by
        // the body text unchanged.
        QTest::newRow("answer 308, our reading") << answer(308, "Invalid Range answer: bytes=9-1")
                                                 << QStringLiteral("Google Drive gave an answer Tidemark cannot use "
                                                                   "(status 308): Invalid Range answer: bytes=9-1")
                                                 << QStringLiteral("Google Drive 返回了 Tidemark 无法使用的应答 "
                                                                   "(状态码 308): Invalid Range answer: bytes=9-1");
        // Status 0 with an empty body expects the no-answer sentence, with no status number.
        QTest::newRow("answer none") << answer(0, "") << QStringLiteral("Google Drive gave no answer.")
                                     << QStringLiteral("Google Drive 没有应答。");

        // A transport failure by its kind; the network library's English text only where no kind says more.
        const auto network = [](QNetworkReply::NetworkError code) -> Text {
            return [code] {
                // Every network row carries this same fixed English library text. Only the
                // "network other" row expects it to appear in the output.
                return NetworkError(code, QStringLiteral("Error transferring - server replied: ?"))
                    .localizedDescription();
            };
        };
        // Connection refused and host not found, in the next row, are expected to give the
        // identical sentence.
        QTest::newRow("network refused") << network(QNetworkReply::ConnectionRefusedError)
                                         << QStringLiteral("Cannot reach Google: check the network connection.")
                                         << QStringLiteral("无法连接 Google，请检查网络连接。");
        QTest::newRow("network host not found") << network(QNetworkReply::HostNotFoundError)
                                                << QStringLiteral("Cannot reach Google: check the network connection.")
                                                << QStringLiteral("无法连接 Google，请检查网络连接。");
        // A time-out has its own sentence and does not include the library text.
        QTest::newRow("network time-out")
            << network(QNetworkReply::TimeoutError)
            << QStringLiteral("Google did not answer in time; the connection may be down or very slow.")
            << QStringLiteral("Google 未能及时应答，网络可能已断开或非常缓慢。");
        QTest::newRow("network TLS") << network(QNetworkReply::SslHandshakeFailedError)
                                     << QStringLiteral("A secure connection to Google could not be made.")
                                     << QStringLiteral("无法与 Google 建立安全连接。");
        // A proxy refusal is expected to name the proxy settings rather than the network
        // connection.
        QTest::newRow("network proxy") << network(QNetworkReply::ProxyConnectionRefusedError)
                                       << QStringLiteral("The proxy server failed: check the proxy settings.")
                                       << QStringLiteral("代理服务器出错，请检查代理设置。");
        // A code with no dedicated sentence falls back to a lead-in plus the library's English
        // text, and that text stays untranslated in the Chinese row.
        QTest::newRow("network other")
            << network(QNetworkReply::ProtocolFailure)
            << QStringLiteral("The connection to Google failed: Error transferring - server replied: ?")
            << QStringLiteral("与 Google 的连接失败: Error transferring - server replied: ?");

        QTest::newRow("source file changed") << Text([] {
            // The path is appended verbatim; the Chinese text puts a full-width colon before it.
            return SourceFileError::changedDuringUpload(QStringLiteral("/card/DCIM/a.MP4")).localizedDescription();
        }) << QStringLiteral("The source file changed during the upload: /card/DCIM/a.MP4")
                                             << QStringLiteral("本地源文件在上传过程中发生了变化：/card/DCIM/a.MP4");

        using F = SharedFileLock::Failure;
        // The file name is always ledger.json here, so rows vary only by failure kind and holder
        // text.
        const auto lock = [](F failure, const QString& holder) -> Text {
            return [failure, holder] {
                return SharedFileLock::describeFailure(failure, holder, QStringLiteral("ledger.json"));
            };
        };
        // With an empty holder, the text ends without any parenthesised holder.
        QTest::newRow("lock held") << lock(F::heldElsewhere, QString())
                                   << QStringLiteral("ledger.json is in use by another process")
                                   << QStringLiteral("ledger.json 正被另一个进程占用");
        // A non-empty holder is appended in parentheses; the Chinese text uses full-width
        // parentheses.
        QTest::newRow("lock held by") << lock(F::heldElsewhere, QStringLiteral("PID 7, tidemark-cli"))
                                      << QStringLiteral(
                                             "ledger.json is in use by another process (PID 7, tidemark-cli)")
                                      << QStringLiteral("ledger.json 正被另一个进程占用（PID 7, tidemark-cli）");
        // diskFull, notWritable and other each replace the in-use wording with a cannot-write
        // sentence that names the file.
        QTest::newRow("lock disk full") << lock(F::diskFull, QString())
                                        << QStringLiteral("The disk is full: cannot write ledger.json")
                                        << QStringLiteral("磁盘已满，无法写入 ledger.json");
        QTest::newRow("lock not writable")
            << lock(F::notWritable, QString())
            << QStringLiteral("The application folder is read-only or not writable: cannot write ledger.json")
            << QStringLiteral("应用文件夹只读或没有写入权限，无法写入 ledger.json");
        // The fallback kind keeps only the cannot-write clause, with no cause.
        QTest::newRow("lock other") << lock(F::other, QString()) << QStringLiteral("Cannot write ledger.json")
                                    << QStringLiteral("无法写入 ledger.json");

        // Mount paths are string literals, so the raw pointers stay valid. displayName is rebuilt
        // on each call so it follows the installed language.
        const auto device = [](const char* mount, DJIDeviceType type) -> Text {
            return [mount, type] { return ConnectedDevice::fromMountPath(QLatin1String(mount), type).displayName(); };
        };
        // This mount path with the generic device type is expected to show the memory-card suffix.
        QTest::newRow("device card") << device("/media/SD_CARD", DJIDeviceType::genericDJI)
                                     << QStringLiteral("DJI Media Device (card reader/direct) (memory card)")
                                     << QStringLiteral("DJI 媒体设备 (读卡器/直连) (存储卡)");
        // This mount path with the 360 device type is expected to show the internal-storage suffix
        // instead.
        QTest::newRow("device body") << device("/media/x360", DJIDeviceType::dji360)
                                     << QStringLiteral("DJI 360 Camera (internal storage)")
                                     << QStringLiteral("DJI 360 全景相机 (机身存储)");
    }
    // Runs once per row added by description_data, in the order they were added.
    void description() {
        QFETCH(Text, text);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        // Installing before each call, and calling twice, catches any text that was cached or
        // translated only once.
        Translations::install(QStringLiteral("en"));
        QCOMPARE(text(), english);
        Translations::install(QStringLiteral("zh_CN"));
        QCOMPARE(text(), chinese);
    }
};

// Creates a QCoreApplication with no GUI and runs the private slots as test functions.
QTEST_GUILESS_MAIN(TestErrorTexts)
#include "TestErrorTexts.moc"
