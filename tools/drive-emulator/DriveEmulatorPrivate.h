#pragma once

#include "DriveEmulator.h"
#include "FieldMask.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// The emulator's state and handlers, shared by its source files: one per subject (OAuth, files, resumable uploads,
// faults and inspection) plus DriveEmulator.cpp for the plumbing and the public face.

struct Md5 {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Md5() { EVP_DigestInit_ex(ctx, EVP_md5(), nullptr); }
    Md5(const Md5& other) { EVP_MD_CTX_copy_ex(ctx, other.ctx); }
    Md5& operator=(const Md5& other) {
        EVP_MD_CTX_copy_ex(ctx, other.ctx);
        return *this;
    }
    ~Md5() { EVP_MD_CTX_free(ctx); }
    void add(const char* data, size_t size) { EVP_DigestUpdate(ctx, data, size); }
    QString hex() const {
        Md5 copy(*this);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(copy.ctx, digest, &length);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
    }
};

// Root folder ids of accounts other than the default one: this prefix, then the account's name in hex.
inline constexpr const char* otherRootPrefix = "0AEmuRootOf";

// The members of a file resource that "fields" may name.
extern const QStringList fileFields;

struct FailRule {
    int remaining = 0;
    QString method;
    QRegularExpression pattern;
    int status = 500;
    QByteArray body;
    DriveEmulator::Headers headers;
    QString reason;
};

struct DropRule {
    int remaining = 1;
    QString method;
    QRegularExpression pattern;
    qint64 afterBytes = 0;
};

struct AuthCode {
    QString clientId;
    QString redirectUri;
    QString challenge;
    QString scope;
    QString account;
    bool used = false;
};

struct AccessToken {
    QString clientId;
    QString account;
    qint64 expiresAtMs = 0;
};

struct RefreshToken {
    QString clientId;
    QString account;
    qint64 issuedAtMs = 0;
};

struct UploadSession {
    std::mutex mutex; // one request at a time streams into a session
    DriveEmulator::Session info;
    QString uploadId;
    QString mimeType;
    QString fields;
    QMap<QString, QString> appProperties;
    qint64 total = -1; // once a request named it
    Md5 md5;
    QString partPath; // with a data folder
    QString account;
    qint64 createdAtMs = 0;
};

class DriveEmulator::Private {
public:
    DriveEmulator* owner = nullptr;
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> latencyMs{0};
    std::atomic<double> bandwidthMbps{0};
    // The cap is one link that all bodies share: when two arrive at once each gets its part, not the whole cap.
    // While any body is on it the link carries bytes at the cap from the moment it became busy.
    std::mutex linkMutex;
    int linkBodies = 0;
    std::chrono::steady_clock::time_point linkBusySince;
    qint64 linkBytes = 0;
    std::atomic<int> listenSocket{-1};
    // Under a cap, connections accepted from now on get a small receive window from their first byte; see
    // setBandwidth().
    void setBandwidth(double mbps);

    mutable std::mutex mutex;
    std::map<QString, QString> clients;
    std::map<QString, AuthCode> codes;
    std::map<QString, AccessToken> accessTokens;
    std::map<QString, RefreshToken> refreshTokens;
    bool denyNext = false;
    QString authorizationAccount;
    qint64 refreshTokenLifetime = 0;
    std::atomic<qint64> sessionLifetime{0};
    std::atomic<qint64> clockOffsetMs{0};
    // The emulator's own time: the real clock moved on by advanceClock().
    qint64 clockMs() const;
    bool driveFileVisibility = false;
    std::map<QString, DriveEmulator::Account> accounts; // made on first use
    QList<File> fileList;                               // creation order, which listings keep
    std::map<QString, qsizetype> fileIndex;
    std::map<QString, std::shared_ptr<UploadSession>> sessions;
    std::map<QString, std::pair<QString, qsizetype>> pageTokens; // token -> (q, offset)
    QList<FailRule> failRules;
    std::optional<DropRule> dropRule;
    std::optional<DropRule> loseRule; // afterBytes unused
    std::optional<qint64> keepOnly;
    QList<RecordedRequest> requests;

    void install();
    void record(const httplib::Request& req, int status);
    bool injectedFailure(const httplib::Request& req, httplib::Response& res);
    std::optional<qint64> takeDrop(const httplib::Request& req);
    bool takeLostAnswer(const httplib::Request& req);
    // Reads the body through the bandwidth cap; false when the connection was dropped or the client stopped (hung up
    // before the end of its body; then *clientStopped is true).
    bool readBody(const httplib::Request& req, const httplib::ContentReader& reader, std::optional<qint64> dropAfter,
                  const std::function<void(const char*, size_t)>& sink, qint64* received,
                  bool* clientStopped = nullptr);
    std::string readSmallBody(const httplib::Request& req, const httplib::ContentReader& reader, bool* dropped);
    // The account of the request's token; nothing after answering 401.
    std::optional<QString> authorized(const httplib::Request& req, httplib::Response& res);
    DriveEmulator::Account& accountLocked(const QString& id);
    qint64 usageInDriveLocked(const QString& account, bool trashedOnly = false) const;
    // 403 storageQuotaExceeded when adding bytes would pass the account's limit.
    bool quotaExceededLocked(const QString& account, qint64 adding, httplib::Response& res);
    bool visibleTo(const File& file, const QString& account) const;
    QString resolveParent(const QString& id, const QString& account = {}) const;
    std::optional<QString> checkParents(const QJsonValue& parents, const QString& account, QStringList* resolved) const;
    QString accountOfParent(const QString& parentId) const;
    QString insertFile(File file);
    QJsonObject resource(const File& file) const;
    // A file resource's "appProperties": string values only; nothing when the member is absent or malformed.
    static std::optional<QMap<QString, QString>> appPropertiesOf(const QJsonObject& metadata);
    File* findLocked(const QString& id);
    // The file and, for a folder, everything below it; empty when no such file.
    QStringList withDescendantsLocked(const QString& id) const;
    // The request's "fields" over a resource with the known members; nothing after answering 400.
    std::optional<FieldMask> requestedFields(const httplib::Request& req, httplib::Response& res,
                                             const QStringList& known) const;
    static bool knownFields(const FieldMask& mask, const QStringList& known, httplib::Response& res);
    // The JSON object of a request's body (when metadata is given) and its "fields" over a file resource; nothing
    // after answering 400 when either is unusable.
    std::optional<FieldMask> readFileRequest(const httplib::Request& req, httplib::Response& res,
                                             const std::string& body, QJsonObject* metadata) const;
    QString sessionUri(const QString& uploadId) const;
    void keepContentLocked(const QString& id, const QByteArray& content) const; // with a data folder
    void dropSessionLocked(const QString& uploadId);

    void handleAuthorize(const httplib::Request& req, httplib::Response& res);
    void handleToken(const httplib::Request& req, httplib::Response& res, const std::string& body);
    void handleAbout(const httplib::Request& req, httplib::Response& res);
    void handleList(const httplib::Request& req, httplib::Response& res);
    void handleCreate(const httplib::Request& req, httplib::Response& res, const std::string& body);
    void handleGet(const httplib::Request& req, httplib::Response& res);
    void handlePatch(const httplib::Request& req, httplib::Response& res, const std::string& body);
    void handleStartSession(const httplib::Request& req, httplib::Response& res, const std::string& body);
    void handlePut(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    void handleAdmin(const httplib::Request& req, httplib::Response& res, const std::string& body);
    QJsonObject state() const;
    Tokens issueTokens(const QString& clientId, const QString& account, bool withRefresh);
};
