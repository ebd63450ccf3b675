#include "DriveEmulator.h"

#include "DriveQuery.h"
#include "FieldMask.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr qint64 chunkGranularity = 262144;
constexpr const char* jsonType = "application/json; charset=UTF-8";
const QStringList fileFields{QStringLiteral("kind"),        QStringLiteral("id"),      QStringLiteral("name"),
                             QStringLiteral("mimeType"),    QStringLiteral("parents"), QStringLiteral("size"),
                             QStringLiteral("md5Checksum"), QStringLiteral("trashed"), QStringLiteral("createdTime"),
                             QStringLiteral("modifiedTime")};
const QStringList listFields{QStringLiteral("kind"), QStringLiteral("nextPageToken"),
                             QStringLiteral("incompleteSearch"), QStringLiteral("files")};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string s(const QString& q) {
    return q.toStdString();
}

QString randomText(int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(64)]);
    return text;
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// application/x-www-form-urlencoded, "+" meaning a blank.
std::map<QString, QString> parseForm(const std::string& body) {
    std::map<QString, QString> fields;
    for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields.emplace(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                       QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

std::string toJson(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QString reasonForStatus(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("badRequest");
    case 401:
        return QStringLiteral("authError");
    case 403:
    case 429:
        return QStringLiteral("rateLimitExceeded");
    case 404:
        return QStringLiteral("notFound");
    case 500:
        return QStringLiteral("internalError");
    default:
        return QStringLiteral("backendError");
    }
}

QString messageForStatus(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Invalid Credentials");
    case 403:
    case 429:
        return QStringLiteral("Rate Limit Exceeded");
    case 404:
        return QStringLiteral("Not Found");
    case 500:
        return QStringLiteral("Internal Error");
    default:
        return QStringLiteral("Backend Error");
    }
}

// Google's JSON error document of the Drive API.
QJsonObject driveErrorDocument(int status, const QString& reason, const QString& message, const QString& location = {},
                               const QString& locationType = {}, const QString& domain = QStringLiteral("global")) {
    QJsonObject detail{
        {QStringLiteral("message"), message}, {QStringLiteral("domain"), domain}, {QStringLiteral("reason"), reason}};
    if (!location.isEmpty()) {
        detail.insert(QStringLiteral("location"), location);
        detail.insert(QStringLiteral("locationType"), locationType);
    }
    QJsonObject error{{QStringLiteral("code"), status},
                      {QStringLiteral("message"), message},
                      {QStringLiteral("errors"), QJsonArray{detail}}};
    if (status == 401)
        error.insert(QStringLiteral("status"), QStringLiteral("UNAUTHENTICATED"));
    return QJsonObject{{QStringLiteral("error"), error}};
}

void answerJson(httplib::Response& res, int status, const QJsonObject& body) {
    res.status = status;
    res.set_content(toJson(body), jsonType);
}

void driveError(httplib::Response& res, int status, const QString& reason, const QString& message,
                const QString& location = {}, const QString& locationType = {}) {
    answerJson(res, status, driveErrorDocument(status, reason, message, location, locationType));
}

void oauthError(httplib::Response& res, int status, const QString& error, const QString& description) {
    answerJson(res, status,
               QJsonObject{{QStringLiteral("error"), error}, {QStringLiteral("error_description"), description}});
}

// The authorization endpoint shows its errors as a page, not to the redirect URI.
void authorizationErrorPage(httplib::Response& res, int status, const QString& error, const QString& detail) {
    res.status = status;
    const QString page =
        QStringLiteral("<!DOCTYPE html><html><head><title>Error %1 (%2)</title></head><body><h1>Access "
                       "blocked: authorization error</h1><p>Error %1: %2</p><p>%3</p></body></html>")
            .arg(status)
            .arg(error, detail.toHtmlEscaped());
    res.set_content(s(page), "text/html; charset=utf-8");
}

// '*' matches any run of characters, '/' included (Qt's own wildcards stop at '/').
QRegularExpression wildcard(const QString& pattern) {
    if (pattern.isEmpty())
        return QRegularExpression(QStringLiteral(".*"));
    QString expression;
    for (const QChar c : pattern)
        expression += c == QLatin1Char('*') ? QStringLiteral(".*") : QRegularExpression::escape(QString(c));
    return QRegularExpression(expression);
}

bool matchesRule(const QString& method, const QRegularExpression& pattern, const httplib::Request& req) {
    if (!method.isEmpty() && method.compare(q(req.method), Qt::CaseInsensitive) != 0)
        return false;
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(pattern.pattern()));
    return anchored.match(q(req.path)).hasMatch();
}

// Server-side sockets on localPort: the one from remotePort, or all of them when it is -1. Found among the process's
// descriptors because cpp-httplib does not hand its sockets to handlers.
std::vector<int> connectionsOn(int localPort, int remotePort) {
    std::vector<int> found;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        const int fd = atoi(entry->d_name);
        if (fd <= 2 || fd == dirfd(dir))
            continue;
        sockaddr_in local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 || local.sin_family != AF_INET)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        if (ntohs(local.sin_port) == localPort && (remotePort < 0 || ntohs(peer.sin_port) == remotePort))
            found.push_back(fd);
    }
    closedir(dir);
    return found;
}

// Breaks the connection of a request whose body was read: the answer stops after its headers, then the connection
// closes. A client that got no byte back would resend the request by itself (Qt does so on a reused connection), so
// the broken answer makes exactly one transport error reach the client.
void breakConnectionOf(const httplib::Request& req) {
    static const char truncated[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; "
                                    "charset=UTF-8\r\nContent-Length: 1024\r\n\r\n";
    for (const int fd : connectionsOn(req.local_port, req.remote_port)) {
        (void)!send(fd, truncated, sizeof truncated - 1, MSG_NOSIGNAL);
        // Let the client take in the headers before the close, or it may see the close first and resend.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shutdown(fd, SHUT_WR);
    }
}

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

// Per-connection bookkeeping: handlers and the post-routing hook run on the connection's thread.
thread_local qint64 t_bodySize = 0;
thread_local bool t_recorded = false;

} // namespace

struct FailRule {
    int remaining = 0;
    QString method;
    QRegularExpression pattern;
    int status = 500;
    QByteArray body;
    DriveEmulator::Headers headers;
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
    bool used = false;
};

struct AccessToken {
    QString clientId;
    qint64 expiresAtMs = 0;
};

struct UploadSession {
    std::mutex mutex; // one request at a time streams into a session
    DriveEmulator::Session info;
    QString uploadId;
    QString mimeType;
    QString fields;
    qint64 total = -1; // once a request named it
    Md5 md5;
    QString partPath; // with a data folder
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

    mutable std::mutex mutex;
    std::map<QString, QString> clients;
    std::map<QString, AuthCode> codes;
    std::map<QString, AccessToken> accessTokens;
    std::map<QString, QString> refreshTokens; // token -> client id
    bool denyNext = false;
    QList<File> fileList; // creation order, which listings keep
    std::map<QString, qsizetype> fileIndex;
    std::map<QString, std::shared_ptr<UploadSession>> sessions;
    std::map<QString, std::pair<QString, qsizetype>> pageTokens; // token -> (q, offset)
    QList<FailRule> failRules;
    std::optional<DropRule> dropRule;
    std::optional<qint64> keepOnly;
    QList<RecordedRequest> requests;

    void install();
    void record(const httplib::Request& req, int status);
    bool injectedFailure(const httplib::Request& req, httplib::Response& res);
    std::optional<qint64> takeDrop(const httplib::Request& req);
    // Reads the body through the bandwidth cap; false when the connection was dropped or the client stopped.
    bool readBody(const httplib::Request& req, const httplib::ContentReader& reader, std::optional<qint64> dropAfter,
                  const std::function<void(const char*, size_t)>& sink, qint64* received);
    std::string readSmallBody(const httplib::Request& req, const httplib::ContentReader& reader, bool* dropped);
    bool authorized(const httplib::Request& req, httplib::Response& res);
    QString resolveParent(const QString& id) const;
    std::optional<QString> checkParents(const QJsonValue& parents, QStringList* resolved) const;
    QString insertFile(File file);
    QJsonObject resource(const File& file) const;
    bool validFileFields(const FieldMask& mask, httplib::Response& res) const;
    QString sessionUri(const QString& uploadId) const;
    void dropSessionLocked(const QString& uploadId);

    void handleAuthorize(const httplib::Request& req, httplib::Response& res);
    void handleToken(const httplib::Request& req, httplib::Response& res, const std::string& body);
    void handleList(const httplib::Request& req, httplib::Response& res);
    void handleCreate(const httplib::Request& req, httplib::Response& res, const std::string& body);
    void handleStartSession(const httplib::Request& req, httplib::Response& res, const std::string& body);
    void handlePut(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    void handleAdmin(const httplib::Request& req, httplib::Response& res, const std::string& body);
    QJsonObject state() const;
    Tokens issueTokens(const QString& clientId, bool withRefresh);
};

// ---------------------------------------------------------------------------------------------------------------
// Plumbing

void DriveEmulator::Private::record(const httplib::Request& req, int status) {
    if (t_recorded || req.path.rfind("/_emulator", 0) == 0)
        return;
    t_recorded = true;
    RecordedRequest entry;
    entry.method = q(req.method);
    entry.path = q(req.path);
    const auto mark = req.target.find('?');
    entry.query = mark == std::string::npos ? QString() : q(req.target.substr(mark + 1));
    for (const auto& [name, value] : req.headers) {
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        entry.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    }
    entry.bodySize = t_bodySize;
    entry.status = status;
    std::lock_guard lock(mutex);
    requests.append(entry);
}

bool DriveEmulator::Private::injectedFailure(const httplib::Request& req, httplib::Response& res) {
    FailRule rule;
    {
        std::lock_guard lock(mutex);
        auto it = std::find_if(failRules.begin(), failRules.end(),
                               [&](const FailRule& r) { return matchesRule(r.method, r.pattern, req); });
        if (it == failRules.end())
            return false;
        rule = *it;
        if (--it->remaining <= 0)
            failRules.erase(it);
    }
    res.status = rule.status;
    for (const auto& [name, value] : rule.headers)
        res.set_header(name.toStdString(), value.toStdString());
    if (rule.body.isEmpty()) {
        res.set_content(
            toJson(driveErrorDocument(rule.status, reasonForStatus(rule.status), messageForStatus(rule.status), {}, {},
                                      rule.status == 403 || rule.status == 429 ? QStringLiteral("usageLimits")
                                                                               : QStringLiteral("global"))),
            jsonType);
    } else {
        const bool looksJson = rule.body.trimmed().startsWith('{');
        res.set_content(rule.body.toStdString(), looksJson ? jsonType : "text/plain; charset=utf-8");
    }
    return true;
}

std::optional<qint64> DriveEmulator::Private::takeDrop(const httplib::Request& req) {
    if (req.path.rfind("/_emulator", 0) == 0)
        return std::nullopt;
    std::lock_guard lock(mutex);
    if (!dropRule || !matchesRule(dropRule->method, dropRule->pattern, req))
        return std::nullopt;
    const qint64 after = dropRule->afterBytes;
    if (--dropRule->remaining <= 0)
        dropRule.reset();
    return after;
}

bool DriveEmulator::Private::readBody(const httplib::Request& req, const httplib::ContentReader& reader,
                                      std::optional<qint64> dropAfter,
                                      const std::function<void(const char*, size_t)>& sink, qint64* received) {
    const auto started = std::chrono::steady_clock::now();
    qint64 count = 0;
    bool dropped = false;
    // Without a length or chunked coding there is no body; asking the reader for one would fail the request.
    const bool hasBody = req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos ||
                         req.get_header_value<uint64_t>("Content-Length") > 0;
    if (hasBody)
        reader([&](const char* data, size_t length) {
            // Past the break point the rest of the body is read and thrown away.
            size_t take = length;
            if (dropAfter && count + qint64(length) >= *dropAfter) {
                take = size_t(std::max<qint64>(*dropAfter - count, 0));
                dropped = true;
            }
            if (take > 0)
                sink(data, take);
            count += qint64(length);
            t_bodySize = count;
            const double mbps = bandwidthMbps.load();
            if (mbps > 0) {
                const auto due = started + std::chrono::microseconds(qint64(double(count) * 8.0 / mbps));
                std::this_thread::sleep_until(due);
            }
            return true;
        });
    if (dropAfter && !dropped && count >= *dropAfter)
        dropped = true;
    *received = count;
    return !dropped;
}

std::string DriveEmulator::Private::readSmallBody(const httplib::Request& req, const httplib::ContentReader& reader,
                                                  bool* dropped) {
    std::string body;
    qint64 received = 0;
    const auto dropAfter = takeDrop(req);
    *dropped = !readBody(
        req, reader, dropAfter, [&](const char* data, size_t length) { body.append(data, length); }, &received);
    if (*dropped) {
        record(req, 0);
        breakConnectionOf(req);
    }
    return body;
}

bool DriveEmulator::Private::authorized(const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    const QString location = QStringLiteral("Authorization");
    if (header.empty()) {
        driveError(res, 401, QStringLiteral("required"), QStringLiteral("Login Required."), location,
                   QStringLiteral("header"));
        res.set_header("WWW-Authenticate", "Bearer realm=\"https://accounts.google.com/\"");
        return false;
    }
    const QString value = q(header);
    bool valid = false;
    if (value.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive)) {
        std::lock_guard lock(mutex);
        const auto it = accessTokens.find(value.mid(7).trimmed());
        valid = it != accessTokens.end() && nowMs() < it->second.expiresAtMs;
    }
    if (!valid) {
        driveError(res, 401, QStringLiteral("authError"), QStringLiteral("Invalid Credentials"), location,
                   QStringLiteral("header"));
        res.set_header("WWW-Authenticate", "Bearer realm=\"https://accounts.google.com/\", error=\"invalid_token\"");
    }
    return valid;
}

QString DriveEmulator::Private::resolveParent(const QString& id) const {
    return id == QLatin1String("root") ? DriveEmulator::rootFolderId() : id;
}

// Every parent must be a known folder; the unknown one is returned.
std::optional<QString> DriveEmulator::Private::checkParents(const QJsonValue& parents, QStringList* resolved) const {
    resolved->clear();
    if (parents.isUndefined() || parents.isNull()) {
        resolved->append(DriveEmulator::rootFolderId());
        return std::nullopt;
    }
    for (const QJsonValue& value : parents.toArray()) {
        const QString id = resolveParent(value.toString());
        if (id != DriveEmulator::rootFolderId()) {
            const auto it = fileIndex.find(id);
            if (it == fileIndex.end() || !fileList.at(it->second).isFolder())
                return value.toString();
        }
        resolved->append(id);
    }
    if (resolved->isEmpty())
        resolved->append(DriveEmulator::rootFolderId());
    return std::nullopt;
}

QString DriveEmulator::Private::insertFile(File file) {
    if (file.id.isEmpty())
        file.id = QStringLiteral("1") + randomText(32);
    fileIndex[file.id] = fileList.size();
    fileList.append(file);
    return file.id;
}

QJsonObject DriveEmulator::Private::resource(const File& file) const {
    QJsonObject object{{QStringLiteral("kind"), QStringLiteral("drive#file")},
                       {QStringLiteral("id"), file.id},
                       {QStringLiteral("name"), file.name},
                       {QStringLiteral("mimeType"), file.mimeType},
                       {QStringLiteral("parents"), QJsonArray::fromStringList(file.parents)},
                       {QStringLiteral("trashed"), file.trashed}};
    if (!file.isFolder()) {
        object.insert(QStringLiteral("size"), QString::number(file.size));
        object.insert(QStringLiteral("md5Checksum"), file.md5);
    }
    return object;
}

// Without "fields" Drive v3 answers with a short default form of the resource.
QJsonObject defaultResource(const QJsonObject& full) {
    QJsonObject object;
    for (const char* key : {"kind", "id", "name", "mimeType"})
        object.insert(QLatin1String(key), full.value(QLatin1String(key)));
    return object;
}

bool DriveEmulator::Private::validFileFields(const FieldMask& mask, httplib::Response& res) const {
    const QString unknown = mask.firstUnknown(fileFields);
    if (unknown.isEmpty())
        return true;
    const QString message = QStringLiteral("Invalid field selection %1").arg(unknown);
    driveError(res, 400, QStringLiteral("invalidParameter"), message, QStringLiteral("fields"),
               QStringLiteral("parameter"));
    return false;
}

QString DriveEmulator::Private::sessionUri(const QString& uploadId) const {
    return QStringLiteral("http://127.0.0.1:%1/upload/drive/v3/files?uploadType=resumable&upload_id=%2")
        .arg(port)
        .arg(uploadId);
}

void DriveEmulator::Private::dropSessionLocked(const QString& uploadId) {
    const auto it = sessions.find(uploadId);
    if (it == sessions.end())
        return;
    if (!it->second->partPath.isEmpty())
        QFile::remove(it->second->partPath);
    sessions.erase(it);
}

DriveEmulator::Tokens DriveEmulator::Private::issueTokens(const QString& clientId, bool withRefresh) {
    Tokens tokens;
    tokens.accessToken = QStringLiteral("ya29.a0") + randomText(120);
    tokens.expiresIn = options.expiresIn;
    accessTokens[tokens.accessToken] = AccessToken{clientId, nowMs() + qint64(options.expiresIn) * 1000};
    if (withRefresh) {
        tokens.refreshToken = QStringLiteral("1//0") + randomText(96);
        refreshTokens[tokens.refreshToken] = clientId;
    }
    return tokens;
}

// ---------------------------------------------------------------------------------------------------------------
// OAuth

void DriveEmulator::Private::handleAuthorize(const httplib::Request& req, httplib::Response& res) {
    const auto param = [&](const char* name) { return q(req.get_param_value(name)); };
    const QString clientId = param("client_id");
    {
        std::lock_guard lock(mutex);
        if (clientId.isEmpty() || clients.find(clientId) == clients.end())
            return authorizationErrorPage(res, 401, QStringLiteral("invalid_client"),
                                          QStringLiteral("The OAuth client was not found."));
    }
    const QString redirect = param("redirect_uri");
    if (redirect != DriveEmulator::redirectUri())
        return authorizationErrorPage(
            res, 400, QStringLiteral("redirect_uri_mismatch"),
            QStringLiteral("redirect_uri=%1 is not registered for this client.").arg(redirect));
    const auto invalid = [&](const QString& detail) {
        authorizationErrorPage(res, 400, QStringLiteral("invalid_request"), detail);
    };
    if (param("response_type") != QLatin1String("code"))
        return invalid(QStringLiteral("Invalid response_type: %1").arg(param("response_type")));
    const QStringList scopes = param("scope").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!scopes.contains(DriveEmulator::driveFileScope()))
        return invalid(QStringLiteral("Missing or unknown scope: %1").arg(param("scope")));
    const QString challenge = param("code_challenge");
    static const QRegularExpression challengeShape(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
    if (!challengeShape.match(challenge).hasMatch())
        return invalid(QStringLiteral("Invalid code_challenge."));
    if (param("code_challenge_method") != QLatin1String("S256"))
        return invalid(QStringLiteral("Invalid code_challenge_method: %1").arg(param("code_challenge_method")));
    if (param("access_type") != QLatin1String("offline"))
        return invalid(QStringLiteral("access_type must be offline for a refresh token."));
    if (param("prompt") != QLatin1String("consent"))
        return invalid(QStringLiteral("prompt must be consent so that a refresh token is issued again."));

    QUrl target(redirect);
    QString query;
    bool deny = false;
    {
        std::lock_guard lock(mutex);
        deny = std::exchange(denyNext, false);
        if (!deny) {
            const QString code = QStringLiteral("4/0A") + randomText(70);
            codes[code] = AuthCode{clientId, redirect, challenge, scopes.join(QLatin1Char(' ')), false};
            // Google sends the code with its slash percent-encoded.
            query = QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(code)) +
                    QStringLiteral("&scope=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(DriveEmulator::driveFileScope()));
        }
    }
    if (deny)
        query = QStringLiteral("error=access_denied");
    if (req.has_param("state"))
        query += QStringLiteral("&state=") + QString::fromLatin1(QUrl::toPercentEncoding(param("state")));
    res.status = 302;
    res.set_header("Location", s(redirect + QLatin1Char('?') + query));
}

void DriveEmulator::Private::handleToken(const httplib::Request& req, httplib::Response& res, const std::string& body) {
    auto form = parseForm(body);
    const auto field = [&](const char* name) {
        const auto it = form.find(QLatin1String(name));
        return it == form.end() ? std::optional<QString>() : std::optional<QString>(it->second);
    };
    // Client credentials in the body, or as HTTP Basic.
    std::optional<QString> clientId = field("client_id");
    std::optional<QString> clientSecret = field("client_secret");
    const QString authorization = q(req.get_header_value("Authorization"));
    if (authorization.startsWith(QLatin1String("Basic "))) {
        const QString pair = QString::fromUtf8(QByteArray::fromBase64(authorization.mid(6).toLatin1()));
        const qsizetype colon = pair.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            clientId = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(colon).toUtf8()));
            clientSecret = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(colon + 1).toUtf8()));
        }
    }
    const std::optional<QString> grant = field("grant_type");
    if (!grant)
        return oauthError(res, 400, QStringLiteral("invalid_request"),
                          QStringLiteral("Missing required parameter: grant_type"));
    if (!clientId)
        return oauthError(res, 400, QStringLiteral("invalid_request"),
                          QStringLiteral("Missing required parameter: client_id"));

    std::lock_guard lock(mutex);
    const auto client = clients.find(*clientId);
    if (client == clients.end())
        return oauthError(res, 401, QStringLiteral("invalid_client"),
                          QStringLiteral("The OAuth client was not found."));
    if (!clientSecret || *clientSecret != client->second)
        return oauthError(res, 401, QStringLiteral("invalid_client"), QStringLiteral("Unauthorized"));

    if (*grant == QLatin1String("authorization_code")) {
        const std::optional<QString> code = field("code");
        if (!code || code->isEmpty())
            return oauthError(res, 400, QStringLiteral("invalid_request"),
                              QStringLiteral("Missing required parameter: code"));
        const auto it = codes.find(*code);
        if (it == codes.end())
            return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Malformed auth code."));
        AuthCode& issued = it->second;
        if (issued.used || issued.clientId != *clientId)
            return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Bad Request"));
        if (field("redirect_uri").value_or(QString()) != issued.redirectUri)
            return oauthError(res, 400, QStringLiteral("redirect_uri_mismatch"), QStringLiteral("Bad Request"));
        const std::optional<QString> verifier = field("code_verifier");
        if (!verifier || verifier->isEmpty())
            return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Missing code verifier."));
        const QString expected = base64Url(QCryptographicHash::hash(verifier->toLatin1(), QCryptographicHash::Sha256));
        if (expected != issued.challenge)
            return oauthError(res, 400, QStringLiteral("invalid_grant"), QStringLiteral("Invalid code verifier."));
        issued.used = true;
        const Tokens tokens = issueTokens(*clientId, true);
        return answerJson(res, 200,
                          QJsonObject{{QStringLiteral("access_token"), tokens.accessToken},
                                      {QStringLiteral("expires_in"), tokens.expiresIn},
                                      {QStringLiteral("refresh_token"), tokens.refreshToken},
                                      {QStringLiteral("scope"), issued.scope},
                                      {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    }
    if (*grant == QLatin1String("refresh_token")) {
        const std::optional<QString> refresh = field("refresh_token");
        if (!refresh || refresh->isEmpty())
            return oauthError(res, 400, QStringLiteral("invalid_request"),
                              QStringLiteral("Missing required parameter: refresh_token"));
        const auto it = refreshTokens.find(*refresh);
        if (it == refreshTokens.end())
            return oauthError(res, 400, QStringLiteral("invalid_grant"),
                              QStringLiteral("Token has been expired or revoked."));
        if (it->second != *clientId)
            return oauthError(res, 401, QStringLiteral("unauthorized_client"), QStringLiteral("Unauthorized"));
        const Tokens tokens = issueTokens(*clientId, false);
        return answerJson(res, 200,
                          QJsonObject{{QStringLiteral("access_token"), tokens.accessToken},
                                      {QStringLiteral("expires_in"), tokens.expiresIn},
                                      {QStringLiteral("scope"), DriveEmulator::driveFileScope()},
                                      {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    }
    oauthError(res, 400, QStringLiteral("unsupported_grant_type"),
               QStringLiteral("Invalid grant_type: %1").arg(*grant));
}

// ---------------------------------------------------------------------------------------------------------------
// Drive files collection

void DriveEmulator::Private::handleList(const httplib::Request& req, httplib::Response& res) {
    if (!authorized(req, res))
        return;
    const QString text = q(req.get_param_value("q"));
    QString why;
    const auto query = DriveQuery::parse(text, &why);
    if (!query)
        return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"), QStringLiteral("q"),
                          QStringLiteral("parameter"));
    int pageSize = 100;
    if (req.has_param("pageSize")) {
        bool ok = false;
        pageSize = q(req.get_param_value("pageSize")).toInt(&ok);
        if (!ok || pageSize < 1 || pageSize > 1000)
            return driveError(res, 400, QStringLiteral("invalid"),
                              QStringLiteral("Invalid value '%1'. Values must be within the range: [1, 1000]")
                                  .arg(q(req.get_param_value("pageSize"))),
                              QStringLiteral("pageSize"), QStringLiteral("parameter"));
    }
    const auto mask = FieldMask::parse(q(req.get_param_value("fields")), &why);
    if (!mask)
        return driveError(res, 400, QStringLiteral("invalidParameter"), why, QStringLiteral("fields"),
                          QStringLiteral("parameter"));
    const QString unknown = mask->firstUnknown(listFields);
    if (!unknown.isEmpty())
        return driveError(res, 400, QStringLiteral("invalidParameter"),
                          QStringLiteral("Invalid field selection %1").arg(unknown), QStringLiteral("fields"),
                          QStringLiteral("parameter"));
    const FieldMask filesMask = mask->child(QStringLiteral("files"));
    if (!validFileFields(filesMask, res))
        return;

    std::lock_guard lock(mutex);
    qsizetype offset = 0;
    if (req.has_param("pageToken")) {
        const auto it = pageTokens.find(q(req.get_param_value("pageToken")));
        if (it == pageTokens.end() || it->second.first != text)
            return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"),
                              QStringLiteral("pageToken"), QStringLiteral("parameter"));
        offset = it->second.second;
    }
    // "root" in a parents clause stands for the root folder's id.
    DriveQuery resolved = *query;
    std::vector<QString> parentsWanted;
    for (const auto& clause : query->clauses()) {
        if (clause.kind == DriveQuery::Clause::Kind::InParents)
            parentsWanted.push_back(resolveParent(clause.value));
    }
    QJsonArray page;
    qsizetype matched = 0;
    bool more = false;
    for (const File& file : fileList) {
        QStringList parents = file.parents;
        for (const QString& wanted : parentsWanted) {
            if (wanted == DriveEmulator::rootFolderId() && parents.contains(wanted))
                parents.append(QStringLiteral("root"));
        }
        if (!query->matches(file.name, file.mimeType, file.trashed, parents))
            continue;
        if (matched++ < offset)
            continue;
        if (page.size() == pageSize) {
            more = true;
            break;
        }
        const QJsonObject full = resource(file);
        page.append(mask->isEmpty() ? defaultResource(full) : filesMask.apply(full));
    }
    QJsonObject answer{{QStringLiteral("kind"), QStringLiteral("drive#fileList")},
                       {QStringLiteral("incompleteSearch"), false},
                       {QStringLiteral("files"), page}};
    if (more) {
        const QString token = randomText(40);
        pageTokens[token] = {text, offset + pageSize};
        answer.insert(QStringLiteral("nextPageToken"), token);
    }
    answerJson(res, 200, mask->isEmpty() ? answer : mask->apply(answer));
}

void DriveEmulator::Private::handleCreate(const httplib::Request& req, httplib::Response& res,
                                          const std::string& body) {
    if (!authorized(req, res))
        return;
    QJsonObject metadata;
    if (!body.empty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body));
        if (!doc.isObject())
            return driveError(res, 400, QStringLiteral("parseError"), QStringLiteral("Parse Error"));
        metadata = doc.object();
    }
    QString why;
    const auto mask = FieldMask::parse(q(req.get_param_value("fields")), &why);
    if (!mask)
        return driveError(res, 400, QStringLiteral("invalidParameter"), why, QStringLiteral("fields"),
                          QStringLiteral("parameter"));
    if (!validFileFields(*mask, res))
        return;
    std::lock_guard lock(mutex);
    File file;
    file.name = metadata.value(QStringLiteral("name")).toString(QStringLiteral("Untitled"));
    file.mimeType = metadata.value(QStringLiteral("mimeType")).toString(QStringLiteral("application/octet-stream"));
    if (const auto unknown = checkParents(metadata.value(QStringLiteral("parents")), &file.parents))
        return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(*unknown),
                          QStringLiteral("fileId"), QStringLiteral("parameter"));
    if (!file.isFolder())
        file.md5 = QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Md5).toHex());
    file.id = insertFile(file);
    const QJsonObject full = resource(file);
    answerJson(res, 200, mask->isEmpty() ? defaultResource(full) : mask->apply(full));
}

// ---------------------------------------------------------------------------------------------------------------
// Resumable uploads

void DriveEmulator::Private::handleStartSession(const httplib::Request& req, httplib::Response& res,
                                                const std::string& body) {
    if (!authorized(req, res))
        return;
    const QString uploadType = q(req.get_param_value("uploadType"));
    if (uploadType != QLatin1String("resumable"))
        return driveError(res, 400, QStringLiteral("invalid"),
                          QStringLiteral("Invalid Value: uploadType '%1' is not served here").arg(uploadType),
                          QStringLiteral("uploadType"), QStringLiteral("parameter"));
    QJsonObject metadata;
    if (!body.empty()) {
        const QString contentType = q(req.get_header_value("Content-Type"));
        if (!contentType.startsWith(QLatin1String("application/json")))
            return driveError(res, 400, QStringLiteral("badContent"),
                              QStringLiteral("Unsupported content with type: %1").arg(contentType));
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body));
        if (!doc.isObject())
            return driveError(res, 400, QStringLiteral("parseError"), QStringLiteral("Parse Error"));
        metadata = doc.object();
    }
    qint64 declared = -1;
    if (req.has_header("X-Upload-Content-Length")) {
        bool ok = false;
        declared = q(req.get_header_value("X-Upload-Content-Length")).toLongLong(&ok);
        if (!ok || declared < 0)
            return driveError(res, 400, QStringLiteral("badRequest"),
                              QStringLiteral("Invalid X-Upload-Content-Length header"));
    }
    QString why;
    const QString fields = q(req.get_param_value("fields"));
    const auto mask = FieldMask::parse(fields, &why);
    if (!mask)
        return driveError(res, 400, QStringLiteral("invalidParameter"), why, QStringLiteral("fields"),
                          QStringLiteral("parameter"));
    if (!validFileFields(*mask, res))
        return;

    auto session = std::make_shared<UploadSession>();
    std::lock_guard lock(mutex);
    if (const auto unknown = checkParents(metadata.value(QStringLiteral("parents")), &session->info.parents))
        return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(*unknown),
                          QStringLiteral("fileId"), QStringLiteral("parameter"));
    session->uploadId = QStringLiteral("ADPycd") + randomText(80);
    session->info.uri = sessionUri(session->uploadId);
    session->info.name = metadata.value(QStringLiteral("name")).toString(QStringLiteral("Untitled"));
    session->info.declaredSize = declared;
    session->total = declared;
    QString mime = metadata.value(QStringLiteral("mimeType")).toString();
    if (mime.isEmpty())
        mime = q(req.get_header_value("X-Upload-Content-Type"));
    session->mimeType = mime.isEmpty() ? QStringLiteral("application/octet-stream") : mime;
    session->fields = fields;
    if (!options.dataDir.isEmpty()) {
        QDir().mkpath(options.dataDir + QStringLiteral("/uploads"));
        session->partPath = options.dataDir + QStringLiteral("/uploads/") + session->uploadId;
        QFile part(session->partPath);
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
            session->partPath.clear();
    }
    sessions[session->uploadId] = session;
    res.status = 200;
    res.set_header("Location", s(session->info.uri));
    res.set_header("X-GUploader-UploadID", s(session->uploadId));
}

namespace {

struct ContentRange {
    qint64 first = -1; // -1 for "*": no bytes in this request
    qint64 last = -1;
    qint64 total = -1; // -1 for "*": not known yet
};

std::optional<ContentRange> parseContentRange(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^bytes (?:(\\d+)-(\\d+)|\\*)/(\\d+|\\*)$"));
    const auto match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range;
    if (match.capturedLength(1) > 0) {
        range.first = match.captured(1).toLongLong();
        range.last = match.captured(2).toLongLong();
        if (range.last < range.first)
            return std::nullopt;
    }
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
    if (range.total >= 0 && range.last >= range.total)
        return std::nullopt;
    return range;
}

} // namespace

void DriveEmulator::Private::handlePut(const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
    const auto dropAfter = takeDrop(req);
    const auto discardBody = [&] {
        qint64 received = 0;
        const bool whole = readBody(
            req, reader, dropAfter, [](const char*, size_t) {}, &received);
        if (!whole) {
            record(req, 0);
            breakConnectionOf(req);
        }
        return whole;
    };
    if (httplib::Response failure; injectedFailure(req, failure)) {
        if (discardBody()) {
            res.status = failure.status;
            res.headers = failure.headers;
            res.body = failure.body;
        }
        return;
    }
    std::shared_ptr<UploadSession> session;
    {
        std::lock_guard lock(mutex);
        const auto it = sessions.find(q(req.get_param_value("upload_id")));
        if (it != sessions.end())
            session = it->second;
    }
    if (!session || !req.has_param("upload_id")) {
        if (discardBody())
            driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("Not Found"));
        return;
    }
    std::lock_guard sessionLock(session->mutex);
    const auto stillKnown = [&] {
        std::lock_guard lock(mutex);
        const auto it = sessions.find(session->uploadId);
        return it != sessions.end() && it->second == session;
    };
    const auto answerCompleted = [&] {
        std::optional<File> file;
        {
            std::lock_guard lock(mutex);
            const auto it = fileIndex.find(session->info.fileId);
            if (it != fileIndex.end())
                file = fileList.at(it->second);
        }
        if (!file)
            return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("Not Found"));
        const QString fields = req.has_param("fields") ? q(req.get_param_value("fields")) : session->fields;
        const QJsonObject full = resource(*file);
        const auto mask = FieldMask::parse(fields);
        answerJson(res, 200, !mask || mask->isEmpty() ? defaultResource(full) : mask->apply(full));
    };
    const auto incomplete = [&] {
        res.status = 308;
        if (session->info.storedBytes > 0)
            res.set_header("Range", "bytes=0-" + std::to_string(session->info.storedBytes - 1));
        res.set_header("X-GUploader-UploadID", s(session->uploadId));
    };
    const auto badRequest = [&](const QString& message) {
        if (discardBody())
            driveError(res, 400, QStringLiteral("badRequest"), message);
    };

    // Without Content-Range the body is the whole file.
    const QString rangeText = q(req.get_header_value("Content-Range"));
    const qint64 contentLength =
        req.has_header("Content-Length") ? q(req.get_header_value("Content-Length")).toLongLong() : -1;
    std::optional<ContentRange> range;
    if (rangeText.isEmpty()) {
        if (contentLength < 0)
            return badRequest(QStringLiteral("Content-Length or Content-Range is required."));
        range = ContentRange{contentLength > 0 ? 0 : -1, contentLength - 1, contentLength};
    } else {
        range = parseContentRange(rangeText);
    }
    if (!range)
        return badRequest(QStringLiteral("Failed to parse Content-Range header."));
    if (!session->info.fileId.isEmpty()) {
        if (discardBody())
            answerCompleted();
        return;
    }
    if (range->total >= 0 && session->total >= 0 && range->total != session->total)
        return badRequest(QStringLiteral("Request size mismatch: the upload was announced with %1 bytes, this request "
                                         "says %2.")
                              .arg(session->total)
                              .arg(range->total));

    const auto finish = [&] {
        File file;
        file.name = session->info.name;
        file.mimeType = session->mimeType;
        file.parents = session->info.parents;
        file.size = session->info.storedBytes;
        file.md5 = session->md5.hex();
        std::lock_guard lock(mutex);
        file.id = insertFile(file);
        session->info.fileId = file.id;
        if (!session->partPath.isEmpty()) {
            QDir().mkpath(options.dataDir + QStringLiteral("/files"));
            QFile::rename(session->partPath, options.dataDir + QStringLiteral("/files/") + file.id);
            session->partPath.clear();
        }
    };

    if (range->first < 0) {
        // Status query, or the close of an upload whose size was unknown until now.
        if (!discardBody())
            return;
        if (range->total >= 0) {
            session->total = range->total;
            if (session->info.storedBytes == range->total) {
                finish();
                return answerCompleted();
            }
        }
        return incomplete();
    }

    const qint64 length = range->last - range->first + 1;
    if (contentLength >= 0 && contentLength != length)
        return badRequest(
            QStringLiteral("Content-Length %1 does not match Content-Range %2.").arg(contentLength).arg(rangeText));
    if (range->first != session->info.storedBytes) {
        // Not where the stored bytes end: nothing of it is kept and the client learns the real offset.
        if (discardBody())
            incomplete();
        return;
    }
    const bool final = range->total >= 0 && range->last + 1 == range->total;
    if (!final && length % chunkGranularity != 0)
        return badRequest(QStringLiteral("Invalid request. The number of bytes uploaded is required to be equal or "
                                         "greater than 262144, except for the final request (it's recommended to be "
                                         "the exact multiple of 262144). The received request contained %1 bytes, "
                                         "which does not meet this requirement.")
                              .arg(length));

    std::optional<qint64> keep;
    {
        std::lock_guard lock(mutex);
        keep = std::exchange(keepOnly, std::nullopt);
    }
    const qint64 keepLimit = keep ? std::min(*keep, length) : length;
    Md5 md5 = session->md5;
    int fd = -1;
    if (!session->partPath.isEmpty()) {
        fd = ::open(session->partPath.toLocal8Bit().constData(), O_WRONLY);
        if (fd >= 0)
            ::lseek(fd, session->info.storedBytes, SEEK_SET);
    }
    qint64 kept = 0;
    qint64 received = 0;
    const bool whole = readBody(
        req, reader, dropAfter,
        [&](const char* data, size_t size) {
            const qint64 take = std::min<qint64>(qint64(size), keepLimit - kept);
            if (take <= 0)
                return;
            md5.add(data, size_t(take));
            if (fd >= 0 && ::write(fd, data, size_t(take)) != take) {
                ::close(fd);
                fd = -1;
            }
            kept += take;
        },
        &received);
    if (fd >= 0) {
        // Bytes beyond what is committed are cut off again.
        const qint64 committed =
            whole && received == length ? session->info.storedBytes + kept : session->info.storedBytes;
        if (::ftruncate(fd, committed) != 0) {
            // The content on disk is a convenience for demos; the size and MD5 are kept in memory regardless.
        }
        ::close(fd);
    }
    if (!whole) {
        record(req, 0);
        breakConnectionOf(req);
        return;
    }
    if (received != length)
        return driveError(res, 400, QStringLiteral("badRequest"),
                          QStringLiteral("Received %1 bytes, Content-Range announced %2.").arg(received).arg(length));
    if (!stillKnown())
        return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("Not Found"));
    session->md5 = md5;
    session->info.storedBytes += kept;
    if (range->total >= 0)
        session->total = range->total;
    if (final && kept == length) {
        finish();
        return answerCompleted();
    }
    incomplete();
}

// ---------------------------------------------------------------------------------------------------------------
// Admin endpoints and state

QJsonObject DriveEmulator::Private::state() const {
    std::lock_guard lock(mutex);
    QJsonArray filesJson;
    for (const File& file : fileList)
        filesJson.append(resource(file));
    QJsonArray sessionsJson;
    for (const auto& [id, session] : sessions) {
        sessionsJson.append(QJsonObject{{QStringLiteral("uri"), session->info.uri},
                                        {QStringLiteral("name"), session->info.name},
                                        {QStringLiteral("parents"), QJsonArray::fromStringList(session->info.parents)},
                                        {QStringLiteral("declaredSize"), session->info.declaredSize},
                                        {QStringLiteral("storedBytes"), session->info.storedBytes},
                                        {QStringLiteral("fileId"), session->info.fileId}});
    }
    QJsonArray requestsJson;
    for (const RecordedRequest& request : requests) {
        QJsonObject headers;
        for (const auto& [name, value] : request.headers) {
            // Bearer tokens stay out of what is printed.
            const bool secret = name.compare("Authorization", Qt::CaseInsensitive) == 0;
            headers.insert(QString::fromLatin1(name), secret ? QStringLiteral("<redacted>") : QString::fromUtf8(value));
        }
        requestsJson.append(QJsonObject{{QStringLiteral("method"), request.method},
                                        {QStringLiteral("path"), request.path},
                                        {QStringLiteral("query"), request.query},
                                        {QStringLiteral("headers"), headers},
                                        {QStringLiteral("bodySize"), request.bodySize},
                                        {QStringLiteral("status"), request.status}});
    }
    return QJsonObject{{QStringLiteral("rootFolderId"), DriveEmulator::rootFolderId()},
                       {QStringLiteral("files"), filesJson},
                       {QStringLiteral("sessions"), sessionsJson},
                       {QStringLiteral("requests"), requestsJson}};
}

void DriveEmulator::Private::handleAdmin(const httplib::Request& req, httplib::Response& res, const std::string& body) {
    const QJsonObject args = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    const QString action = q(req.path).mid(QStringLiteral("/_emulator/").size());
    const auto text = [&](const char* name) { return args.value(QLatin1String(name)).toString(); };
    const auto number = [&](const char* name, double fallback) {
        return args.value(QLatin1String(name)).toDouble(fallback);
    };
    QJsonObject answer{{QStringLiteral("ok"), true}};
    if (req.method == "GET" && action == QLatin1String("state")) {
        return answerJson(res, 200, state());
    } else if (req.method == "GET" && action == QLatin1String("client")) {
        const QString id = options.clientId.isEmpty() ? DriveEmulator::defaultClientId() : options.clientId;
        std::lock_guard lock(mutex);
        return answerJson(res, 200,
                          QJsonObject{{QStringLiteral("client_id"), id},
                                      {QStringLiteral("client_secret"), clients[id]},
                                      {QStringLiteral("redirect_uri"), DriveEmulator::redirectUri()},
                                      {QStringLiteral("scope"), DriveEmulator::driveFileScope()}});
    } else if (req.method != "POST") {
        return driveError(res, 405, QStringLiteral("methodNotAllowed"), QStringLiteral("Use POST"));
    } else if (action == QLatin1String("fail")) {
        Headers headers;
        const QJsonObject given = args.value(QStringLiteral("headers")).toObject();
        for (auto it = given.begin(); it != given.end(); ++it)
            headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        owner->failNext(int(number("count", 1)), text("method"), text("path"), int(number("status", 503)),
                        text("body").toUtf8(), headers);
    } else if (action == QLatin1String("drop")) {
        owner->dropConnectionDuringNextBody(text("method"), text("path"), qint64(number("afterBytes", 0)),
                                            int(number("count", 1)));
    } else if (action == QLatin1String("keep-only")) {
        owner->keepOnlyBytesOfNextChunk(qint64(number("bytes", 0)));
    } else if (action == QLatin1String("forget-session")) {
        if (text("uri").isEmpty())
            owner->forgetAllSessions();
        else
            owner->forgetSession(text("uri"));
    } else if (action == QLatin1String("expire-tokens")) {
        owner->expireAllTokens();
    } else if (action == QLatin1String("deny-next-authorization")) {
        owner->denyNextAuthorization();
    } else if (action == QLatin1String("latency")) {
        owner->setLatencyMs(int(number("ms", 0)));
    } else if (action == QLatin1String("bandwidth")) {
        owner->setBandwidthMbps(number("mbps", 0));
    } else if (action == QLatin1String("tokens")) {
        const Tokens tokens = owner->mintTokens();
        answer.insert(QStringLiteral("access_token"), tokens.accessToken);
        answer.insert(QStringLiteral("refresh_token"), tokens.refreshToken);
        answer.insert(QStringLiteral("expires_in"), tokens.expiresIn);
    } else if (action == QLatin1String("folders")) {
        answer.insert(QStringLiteral("id"), owner->createFolder(text("name"), text("parentId")));
    } else if (action == QLatin1String("files")) {
        answer.insert(QStringLiteral("id"),
                      owner->addFile(
                          text("name"), text("parentId"), qint64(number("size", 0)),
                          args.value(QStringLiteral("mimeType")).toString(QStringLiteral("application/octet-stream"))));
    } else if (action == QLatin1String("clear-requests")) {
        owner->clearRequests();
    } else {
        return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("Unknown admin call %1").arg(action));
    }
    answerJson(res, 200, answer);
}

void DriveEmulator::Private::install() {
    server.set_keep_alive_max_count(1000);
    server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (const int delay = latencyMs.load(); delay > 0 && req.path.rfind("/_emulator", 0) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        record(req, res.status);
    });
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_bodySize = 0;
        t_recorded = false;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto withBody = [this](auto handler) {
        return
            [this, handler](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                bool dropped = false;
                const std::string body = readSmallBody(req, reader, &dropped);
                if (dropped)
                    return;
                if (req.path.rfind("/_emulator", 0) != 0 && injectedFailure(req, res))
                    return;
                handler(req, res, body);
            };
    };
    const auto withoutBody = [this](auto handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            if (takeDrop(req)) {
                record(req, 0);
                breakConnectionOf(req);
                return;
            }
            if (req.path.rfind("/_emulator", 0) != 0 && injectedFailure(req, res))
                return;
            handler(req, res);
        };
    };
    server.Get("/o/oauth2/v2/auth", withoutBody([this](const auto& req, auto& res) { handleAuthorize(req, res); }));
    server.Post("/token",
                withBody([this](const auto& req, auto& res, const auto& body) { handleToken(req, res, body); }));
    server.Get("/drive/v3/files", withoutBody([this](const auto& req, auto& res) { handleList(req, res); }));
    server.Post("/drive/v3/files",
                withBody([this](const auto& req, auto& res, const auto& body) { handleCreate(req, res, body); }));
    server.Post("/upload/drive/v3/files",
                withBody([this](const auto& req, auto& res, const auto& body) { handleStartSession(req, res, body); }));
    server.Get("/_emulator/(state|client)",
               withoutBody([this](const auto& req, auto& res) { handleAdmin(req, res, std::string()); }));
    server.Post("/_emulator/[a-z-]+",
                withBody([this](const auto& req, auto& res, const auto& body) { handleAdmin(req, res, body); }));
    server.Put("/upload/drive/v3/files", [this](const httplib::Request& req, httplib::Response& res,
                                                const httplib::ContentReader& reader) { handlePut(req, res, reader); });
}

// ---------------------------------------------------------------------------------------------------------------
// Public face

QByteArray DriveEmulator::RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString DriveEmulator::RecordedRequest::queryItem(const QString& name) const {
    const QUrlQuery items(query);
    return items.queryItemValue(name, QUrl::FullyDecoded);
}

bool DriveEmulator::File::isFolder() const {
    return mimeType == QLatin1String(folderMimeType);
}

DriveEmulator::DriveEmulator() : DriveEmulator(Options()) {}

DriveEmulator::DriveEmulator(Options options) : d(std::make_unique<Private>()) {
    d->owner = this;
    d->options = std::move(options);
    d->latencyMs = d->options.latencyMs;
    d->bandwidthMbps = d->options.bandwidthMbps;
    addClient(d->options.clientId.isEmpty() ? defaultClientId() : d->options.clientId,
              d->options.clientSecret.isEmpty() ? defaultClientSecret() : d->options.clientSecret);
    d->install();
}

DriveEmulator::~DriveEmulator() {
    stop();
}

bool DriveEmulator::start() {
    if (d->thread.joinable())
        return true;
    if (d->options.port) {
        if (!d->server.bind_to_port("127.0.0.1", d->options.port))
            return false;
        d->port = d->options.port;
    } else {
        d->port = d->server.bind_to_any_port("127.0.0.1");
        if (d->port <= 0)
            return false;
    }
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // stop() only reaches a server that runs, so wait for it.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void DriveEmulator::stop() {
    if (d->thread.joinable()) {
        d->server.stop();
        // Idle keep-alive connections would hold the workers for seconds.
        for (const int fd : connectionsOn(d->port, -1))
            shutdown(fd, SHUT_RDWR);
        d->thread.join();
    }
}

quint16 DriveEmulator::port() const {
    return quint16(d->port);
}
QUrl DriveEmulator::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(d->port));
}

QString DriveEmulator::defaultClientId() {
    return QStringLiteral("428190364717-f3rrywe11t1dem4rkem0lat0r9q2.apps.googleusercontent.com");
}
QString DriveEmulator::defaultClientSecret() {
    return QStringLiteral("GOCSPX-Em+ul4t0r/Secr3t+K3y/x9Q");
}
QString DriveEmulator::redirectUri() {
    return QStringLiteral("http://127.0.0.1:8085/oauth/callback");
}
QString DriveEmulator::driveFileScope() {
    return QStringLiteral("https://www.googleapis.com/auth/drive.file");
}
QString DriveEmulator::rootFolderId() {
    return QStringLiteral("0AEmuRootFolderUk9PVA");
}

void DriveEmulator::addClient(const QString& clientId, const QString& clientSecret) {
    std::lock_guard lock(d->mutex);
    d->clients[clientId] = clientSecret;
}

DriveEmulator::Tokens DriveEmulator::mintTokens() {
    std::lock_guard lock(d->mutex);
    return d->issueTokens(d->options.clientId.isEmpty() ? defaultClientId() : d->options.clientId, true);
}

void DriveEmulator::expireAllTokens() {
    std::lock_guard lock(d->mutex);
    for (auto& [token, state] : d->accessTokens)
        state.expiresAtMs = 0;
}

void DriveEmulator::denyNextAuthorization() {
    std::lock_guard lock(d->mutex);
    d->denyNext = true;
}

void DriveEmulator::failNext(int count, const QString& method, const QString& pathPattern, int status,
                             const QByteArray& body, const Headers& headers) {
    if (count <= 0)
        return;
    std::lock_guard lock(d->mutex);
    d->failRules.append(FailRule{count, method, wildcard(pathPattern), status, body, headers});
}

void DriveEmulator::dropConnectionDuringNextBody(const QString& method, const QString& pathPattern, qint64 afterBytes,
                                                 int count) {
    std::lock_guard lock(d->mutex);
    if (count <= 0)
        d->dropRule.reset();
    else
        d->dropRule = DropRule{count, method, wildcard(pathPattern), std::max<qint64>(afterBytes, 0)};
}

void DriveEmulator::keepOnlyBytesOfNextChunk(qint64 bytes) {
    std::lock_guard lock(d->mutex);
    d->keepOnly = std::max<qint64>(bytes, 0);
}

void DriveEmulator::forgetSession(const QString& sessionUri) {
    const QString id = QUrlQuery(QUrl(sessionUri)).queryItemValue(QStringLiteral("upload_id"));
    std::lock_guard lock(d->mutex);
    d->dropSessionLocked(id);
}

void DriveEmulator::forgetAllSessions() {
    std::lock_guard lock(d->mutex);
    while (!d->sessions.empty())
        d->dropSessionLocked(d->sessions.begin()->first);
}

void DriveEmulator::setLatencyMs(int latencyMs) {
    d->latencyMs = std::max(latencyMs, 0);
}
void DriveEmulator::setBandwidthMbps(double mbps) {
    d->bandwidthMbps = std::max(mbps, 0.0);
}

QList<DriveEmulator::RecordedRequest> DriveEmulator::requests() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

void DriveEmulator::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

QList<DriveEmulator::File> DriveEmulator::files() const {
    std::lock_guard lock(d->mutex);
    return d->fileList;
}

QList<DriveEmulator::File> DriveEmulator::folders() const {
    QList<File> result;
    for (const File& file : files()) {
        if (file.isFolder())
            result.append(file);
    }
    return result;
}

std::optional<DriveEmulator::File> DriveEmulator::file(const QString& id) const {
    std::lock_guard lock(d->mutex);
    const auto it = d->fileIndex.find(id);
    return it == d->fileIndex.end() ? std::nullopt : std::optional<File>(d->fileList.at(it->second));
}

QList<DriveEmulator::Session> DriveEmulator::sessions() const {
    std::lock_guard lock(d->mutex);
    QList<Session> result;
    for (const auto& [id, session] : d->sessions)
        result.append(session->info);
    return result;
}

QString DriveEmulator::createFolder(const QString& name, const QString& parentId) {
    File folder;
    folder.name = name;
    folder.mimeType = QLatin1String(folderMimeType);
    folder.parents = {parentId.isEmpty() ? rootFolderId() : d->resolveParent(parentId)};
    std::lock_guard lock(d->mutex);
    return d->insertFile(folder);
}

QString DriveEmulator::addFile(const QString& name, const QString& parentId, const QByteArray& content,
                               const QString& mimeType) {
    File file;
    file.name = name;
    file.mimeType = mimeType;
    file.parents = {parentId.isEmpty() ? rootFolderId() : d->resolveParent(parentId)};
    file.size = content.size();
    file.md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    std::lock_guard lock(d->mutex);
    file.id = d->insertFile(file);
    if (!d->options.dataDir.isEmpty()) {
        QDir().mkpath(d->options.dataDir + QStringLiteral("/files"));
        QFile out(d->options.dataDir + QStringLiteral("/files/") + file.id);
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
    }
    return file.id;
}

QString DriveEmulator::addFile(const QString& name, const QString& parentId, qint64 size, const QString& mimeType) {
    File file;
    file.name = name;
    file.mimeType = mimeType;
    file.parents = {parentId.isEmpty() ? rootFolderId() : d->resolveParent(parentId)};
    file.size = size;
    Md5 md5;
    const QByteArray zeros(int(std::min<qint64>(size, 1 << 20)), '\0');
    for (qint64 left = size; left > 0; left -= zeros.size())
        md5.add(zeros.constData(), size_t(std::min<qint64>(left, zeros.size())));
    file.md5 = md5.hex();
    std::lock_guard lock(d->mutex);
    return d->insertFile(file);
}

QByteArray DriveEmulator::stateJson() const {
    return QJsonDocument(d->state()).toJson(QJsonDocument::Compact);
}
