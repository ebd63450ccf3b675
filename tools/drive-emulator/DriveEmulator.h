#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// A stand-in for Google's OAuth 2.0 endpoints and the Drive v3 calls the program makes, served over HTTP on
// 127.0.0.1 by cpp-httplib's own threads. Every public member is thread-safe and none needs a Qt event loop, so a
// test can drive it with QNetworkAccessManager on the main thread.
//
// Paths served (under baseUrl()):
//   GET  /o/oauth2/v2/auth                         authorization, approves at once with a 302 to the redirect URI
//   POST /token                                    authorization_code (with PKCE) and refresh_token grants
//   GET  /drive/v3/about                           about.get: user and storageQuota (fields required)
//   GET  /drive/v3/files                           files.list with q, pageSize, pageToken, fields
//   POST /drive/v3/files                           metadata-only create (folders)
//   GET  /drive/v3/files/{id}                      files.get with fields; trashed files too
//   PATCH /drive/v3/files/{id}                     files.update of trashed (and appProperties)
//   POST /upload/drive/v3/files?uploadType=resumable   starts a session, Location holds the session URI
//   POST /upload/drive/v3/files?uploadType=multipart   metadata and content in one multipart/related body
//   PUT or POST <session URI>                      chunks and status queries (Content-Range, total "*" while
//                                                  unknown), no Authorization; X-GUploader-No-308: yes turns
//                                                  308 into 200 with X-HTTP-Status-Code-Override: 308
//   /_emulator/...                                 admin endpoints mirroring the fault and inspection calls
//
// Accounts: every token belongs to one Google account ("a" unless another is named); an account sees only its own
// files. Files seeded through createFolder/addFile stand for what the user made in Drive's web page: with drive.file
// visibility on, the app's token sees them only once they are marked as opened with the app.
class DriveEmulator {
public:
    struct Options {
        quint16 port = 0;         // 0 picks a free port
        int expiresIn = 3600;     // lifetime of issued access tokens, seconds
        int latencyMs = 0;        // added before every response
        double bandwidthMbps = 0; // one link shared by the request bodies streamed to session URIs (megabits per
                                  // second); 0 = none
        QString dataDir;          // where uploaded content is kept; empty keeps only size and MD5
        QString clientId;         // empty registers defaultClientId()
        QString clientSecret;     // empty registers defaultClientSecret()
        qint64 storageLimit = -1; // bytes of the default account's Drive; -1 = unlimited
        // Refresh tokens stop working this long after they were issued (Google's "Testing" consent screen: 7 days);
        // 0 = never.
        qint64 refreshTokenLifetime = 0;
        qint64 sessionLifetime = 7 * 24 * 3600; // seconds an upload session lives, as on Drive
        bool driveFileVisibility = false;       // seeded files hidden from the app unless opened with it
    };

    struct Account {
        QString id;
        QString emailAddress;
        QString displayName;
        QString permissionId;
        qint64 storageLimit = -1;  // -1 = unlimited
        qint64 usageElsewhere = 0; // mail and photos: counted in the quota, not in Drive
    };

    struct Tokens {
        QString accessToken;
        QString refreshToken;
        int expiresIn = 0;
    };

    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct RecordedRequest {
        QString method;
        QString path;  // decoded path, without the query
        QString query; // raw query text, as sent
        Headers headers;
        qint64 bodySize = 0; // bytes of the body the emulator read
        int status = 0;      // status answered; 0 when the connection was dropped

        QByteArray header(const QByteArray& name) const; // first value, name case-insensitive
        QString queryItem(const QString& name) const;    // decoded
    };

    struct File {
        QString id;
        QString name;
        QString mimeType;
        QStringList parents;
        qint64 size = 0; // 0 for folders
        QString md5;     // hex; empty for folders
        bool trashed = false;
        QMap<QString, QString> appProperties; // private to the client that set them; here: to every client
        QString account;                      // whose Drive holds it
        bool madeInWebPage = false;           // seeded, not created through the API
        bool openedWithApp = false;           // a seeded file the user opened with the app

        bool isFolder() const;
    };

    struct Session {
        QString uri;
        QString name;
        QStringList parents;
        qint64 declaredSize = -1; // X-Upload-Content-Length, or -1 when not announced
        qint64 storedBytes = 0;
        QString fileId; // set once the upload completed
    };

    static constexpr const char* folderMimeType = "application/vnd.google-apps.folder";

    DriveEmulator();
    explicit DriveEmulator(Options options);
    ~DriveEmulator();
    DriveEmulator(const DriveEmulator&) = delete;
    DriveEmulator& operator=(const DriveEmulator&) = delete;

    // Binds 127.0.0.1 and starts serving; false when the port cannot be bound.
    bool start();
    void stop();
    quint16 port() const;
    QUrl baseUrl() const; // http://127.0.0.1:PORT

    // OAuth.
    static QString defaultClientId();
    static QString defaultClientSecret(); // holds "+" and "/", so form-encoding mistakes show
    static QString redirectUri();         // the only redirect URI the registered clients accept
    static QString driveFileScope();
    static QString rootFolderId();   // what the alias "root" stands for in the default account
    static QString defaultAccount(); // "a"
    static QString rootFolderIdOf(const QString& account);
    void addClient(const QString& clientId, const QString& clientSecret);
    // Valid tokens for the default client, without the browser step; empty account = the default one.
    Tokens mintTokens(const QString& account = {});
    void expireAllTokens();
    void denyNextAuthorization();                         // the next authorization redirects with error=access_denied
    void setAuthorizationAccount(const QString& account); // who signs in at the browser step from now on
    // The user removes the app's access: refresh tokens answer invalid_grant and access tokens 401. Empty account =
    // every account.
    void revokeTokens(const QString& account = {});
    void setRefreshTokenLifetime(qint64 seconds); // 0 = never expire; applies to tokens already issued
    // A token endpoint that fails is injected with failNext(count, "POST", "/token", status).

    // Accounts and Google's limits.
    Account account(const QString& id = {}) const;
    QList<Account> accounts() const;
    void setStorageQuota(const QString& account, qint64 limit, qint64 usageElsewhere = 0); // limit -1 = unlimited
    qint64 usageInDrive(const QString& account = {}) const;                                // trashed files count too
    void setSessionLifetime(qint64 seconds);
    // Time passes for tokens and sessions alike (a week passes: sessions and Testing refresh tokens expire).
    void advanceClock(qint64 seconds);
    void setDriveFileVisibility(bool enforced);
    void markOpenedWithApp(const QString& id);
    // What the user does in Drive's web page. A folder takes its content along. False when no such file.
    bool trashFile(const QString& id, bool trashed = true);
    bool deleteFile(const QString& id);

    // Faults. method empty = any method; pathPattern is a wildcard pattern ('*' matches anything) on the decoded
    // path, empty = any path. Session URIs have the path /upload/drive/v3/files.
    // Without a body the answer is Google's error document with the given reason, or the status's usual one (403:
    // "forbidden", as a bare 403 is no rate limit).
    void failNext(int count, const QString& method, const QString& pathPattern, int status, const QByteArray& body = {},
                  const Headers& headers = {}, const QString& reason = {});
    // The next count matching requests lose their connection: the emulator keeps nothing of the body beyond
    // afterBytes (nothing at all is stored for a chunk), and the answer breaks off after the headers of a 503, so a
    // client sees one failure per request: a lost connection, or with Qt at times the 503. (An answer without any
    // byte would make Qt resend the request silently, so the number of attempts would vary.)
    void dropConnectionDuringNextBody(const QString& method, const QString& pathPattern, qint64 afterBytes,
                                      int count = 1);
    // The next count matching requests with a body (folder creation, session start) are carried out, then their
    // answer is lost the same way: what a client sees when Drive acted but the connection broke on the way back.
    void loseNextAnswer(const QString& method, const QString& pathPattern, int count = 1);
    // The next chunk sent to any session keeps only its first bytes (308 with the shorter Range).
    void keepOnlyBytesOfNextChunk(qint64 bytes);
    void forgetSession(const QString& sessionUri);
    void forgetAllSessions();
    void setLatencyMs(int latencyMs);
    void setBandwidthMbps(double mbps);

    // Inspection and seeding.
    QList<RecordedRequest> requests() const;
    void clearRequests();
    QList<File> files() const;   // everything, folders included
    QList<File> folders() const; // folders only
    std::optional<File> file(const QString& id) const;
    QList<Session> sessions() const;
    // Seeding: what the user made in the web page. An empty parent is the default account's root; a file belongs
    // to its parent's account. Returns the new id.
    QString createFolder(const QString& name, const QString& parentId = {});
    QString addFile(const QString& name, const QString& parentId, const QByteArray& content,
                    const QString& mimeType = QStringLiteral("application/octet-stream"));
    QString addFile(const QString& name, const QString& parentId, qint64 size,
                    const QString& mimeType = QStringLiteral("application/octet-stream")); // content of zero bytes
    QByteArray stateJson() const; // what /_emulator/state answers
    // Damage done to a stored file behind the client's back: one byte in the middle of its content is flipped, so
    // its size stays and its MD5 changes. The file by id, else the first non-trashed file of that name. Returns the
    // id of the file altered, empty when none matched.
    QString alterContent(const QString& id, const QString& name = {});
    void setAppProperty(const QString& id, const QString& key, const QString& value);

    class Private;

private:
    std::unique_ptr<Private> d;
};
