#include "EmulatorHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace emulator {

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
        return QStringLiteral("forbidden");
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

QString messageForReason(const QString& reason, int status) {
    static const std::map<QString, QString> messages{
        {QStringLiteral("rateLimitExceeded"), QStringLiteral("Rate Limit Exceeded")},
        {QStringLiteral("userRateLimitExceeded"), QStringLiteral("User Rate Limit Exceeded")},
        {QStringLiteral("dailyLimitExceeded"), QStringLiteral("Daily Limit Exceeded")},
        {QStringLiteral("storageQuotaExceeded"), QStringLiteral("The user's Drive storage quota has been exceeded.")},
        {QStringLiteral("insufficientFilePermissions"),
         QStringLiteral("The user does not have sufficient permissions for this file.")},
        {QStringLiteral("forbidden"), QStringLiteral("Forbidden")}};
    const auto it = messages.find(reason);
    return it != messages.end() ? it->second : messageForStatus(status);
}

QString domainForReason(const QString& reason) {
    static const QStringList limits{QStringLiteral("rateLimitExceeded"), QStringLiteral("userRateLimitExceeded"),
                                    QStringLiteral("dailyLimitExceeded"), QStringLiteral("storageQuotaExceeded")};
    return limits.contains(reason) ? QStringLiteral("usageLimits") : QStringLiteral("global");
}

QString messageForStatus(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Invalid Credentials");
    case 403:
        return QStringLiteral("Forbidden");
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
QJsonObject driveErrorDocument(int status, const QString& reason, const QString& message, const QString& location,
                               const QString& locationType, const QString& domain) {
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
                const QString& location, const QString& locationType) {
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
    // A pattern with a query names one resource among those of a path (an upload session, say).
    const bool withQuery = pattern.pattern().contains(QStringLiteral("\\?"));
    return anchored.match(q(withQuery ? req.target : req.path)).hasMatch();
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
        // Let the client take in the headers before the close, or it may see the close first and resend. A client
        // on a busy machine (sanitizers, a parallel suite) can go 50 ms without reading its socket.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        shutdown(fd, SHUT_WR);
    }
}

// Without "fields" Drive v3 answers with a short default form of the resource.
QJsonObject defaultResource(const QJsonObject& full) {
    QJsonObject object;
    for (const char* key : {"kind", "id", "name", "mimeType"})
        object.insert(QLatin1String(key), full.value(QLatin1String(key)));
    return object;
}

} // namespace emulator
