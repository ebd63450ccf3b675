/*
 * A loopback HTTP server built on httplib that answers OAuth and Drive v3 routes, with hooks to
 * fail, cut off, delay or throttle requests. install() wraps each route in withBody or
 * withoutBody, which apply the drop rule and injected failures before the handler. Around every
 * request, a pre-routing hook clears per-thread bookkeeping and a post-routing hook adds latency
 * and records the request once. Public methods lock Private's mutex to read or change accounts,
 * tokens, files, sessions and rules shared with the handler threads. start() runs the listener on
 * its own thread; stop() shuts down the server and its open connections before joining that
 * thread.
 */
#include "DriveEmulator.h"
#include "DriveEmulatorPrivate.h"
#include "EmulatorHttp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QUrlQuery>

#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

using namespace emulator;

namespace {

// Per-connection bookkeeping: handlers and the post-routing hook run on the connection's thread.
thread_local qint64 t_bodySize = 0;
// Set once a request is recorded, so a request already logged with status 0 by a wrapper is not
// logged again by the post-routing hook.
thread_local bool t_recorded = false;

} // namespace

// Admin paths under /_emulator are never recorded (rfind at 0 is a prefix test). The address
// pseudo-headers that httplib adds on the server side are skipped, so only the client's own
// headers are kept. The mutex is held just for the append.
void DriveEmulator::Private::record(const httplib::Request& req, int status) {
    if (t_recorded || req.path.rfind("/_emulator", 0) == 0)
        return;
    t_recorded = true;
    RecordedRequest entry;
    entry.method = q(req.method);
    entry.path = q(req.path);
    const auto mark = req.target.find('?');
    // Taken from the raw target, so the query is still percent-encoded; queryItem decodes it on
    // demand.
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

// Streams a request body into `sink` while applying the drop point and the bandwidth cap. It
// returns true only when the whole body arrived without a drop or a hang-up. `received` gets every
// byte read, including bytes thrown away after the drop point.
bool DriveEmulator::Private::readBody(const httplib::Request& req, const httplib::ContentReader& reader,
                                      std::optional<qint64> dropAfter,
                                      const std::function<void(const char*, size_t)>& sink, qint64* received,
                                      bool* clientStopped) {
    const auto started = std::chrono::steady_clock::now();
    qint64 count = 0;
    bool dropped = false;
    bool gone = false;
    // Under a bandwidth cap what waits in the socket buffers stands for bytes still on the wire: a client that
    // hangs up loses them, as it would on a real link.
    std::vector<int> connection;
    auto lastLook = started;
    // Without a length or chunked coding there is no body; asking the reader for one would fail the request.
    const bool hasBody = req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos ||
                         req.get_header_value<uint64_t>("Content-Length") > 0;
    // The link is busy while any body is on it; an idle link gives no credit to the next body.
    struct OnTheLink {
        Private& d;
        bool on = false;
        explicit OnTheLink(Private& p, bool capped) : d(p), on(capped) {
            if (!on)
                return;
            std::lock_guard lock(d.linkMutex);
            // The first body on an idle link restarts the link clock and its byte count, so time
            // the link spent idle is not saved up as credit.
            if (d.linkBodies++ == 0) {
                d.linkBusySince = std::chrono::steady_clock::now();
                d.linkBytes = 0;
            }
        }
        ~OnTheLink() {
            if (!on)
                return;
            std::lock_guard lock(d.linkMutex);
            d.linkBodies -= 1;
        }
    } onTheLink(*this, hasBody);
    if (hasBody)
        reader([&](const char* data, size_t length) {
            // Past the break point the rest of the body is read and thrown away.
            size_t take = length;
            // For example, with a drop point of 1000, 800 bytes already counted and a 500-byte
            // chunk, 200 bytes go to the sink and the body counts as dropped. Every later chunk
            // passes 0 bytes, because 1000 - 1300 clamps to 0.
            if (dropAfter && count + qint64(length) >= *dropAfter) {
                take = size_t(std::max<qint64>(*dropAfter - count, 0));
                dropped = true;
            }
            if (take > 0)
                sink(data, take);
            count += qint64(length);
            // Kept in the thread-local so record() can report the size even for a request cut
            // short here.
            t_bodySize = count;
            const double mbps = bandwidthMbps.load();
            // The connection is watched for a client that hangs up; its small window comes from the listener.
            if (mbps > 0 && connection.empty())
                connection = connectionsOn(req.local_port, req.remote_port);
            if (mbps > 0) {
                // The bytes take their turn on the link after those already on it.
                std::chrono::steady_clock::time_point due;
                {
                    std::lock_guard lock(linkMutex);
                    linkBytes += qint64(length);
                    // Each byte's due time follows from everything already sent on the shared
                    // link. For example, 1,000,000 bytes at 8 Mbps make 8,000,000 bits, so they
                    // are due 1,000,000 µs (1 s) after the link became busy.
                    due = linkBusySince + std::chrono::microseconds(qint64(double(linkBytes) * 8.0 / mbps));
                }
                std::this_thread::sleep_until(due);
                const auto now = std::chrono::steady_clock::now();
                // The client's connections are polled at most every 20 ms. POLLRDHUP, POLLHUP or
                // POLLERR mean the peer went away, and returning false stops the reader.
                if (now - lastLook > std::chrono::milliseconds(20)) {
                    lastLook = now;
                    for (const int fd : connection) {
                        pollfd look{fd, POLLRDHUP, 0};
                        if (poll(&look, 1, 0) > 0 && (look.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                            gone = true;
                    }
                    if (gone)
                        return false;
                }
            }
            return true;
        });
    // This also covers a drop point of 0 on a request without a body: the count of 0 has reached
    // it, so the body counts as dropped.
    if (dropAfter && !dropped && count >= *dropAfter)
        dropped = true;
    const qint64 announced = qint64(req.get_header_value<uint64_t>("Content-Length"));
    // A body that ends before its Content-Length means the client stopped. A chunked body without
    // Content-Length announces 0, so it can only be marked gone by the poll.
    if (!dropped && hasBody && (gone || count < announced))
        gone = true;
    // Reports a hang-up by the client, never a drop made by the rule.
    if (clientStopped)
        *clientStopped = gone && !dropped;
    *received = count;
    return !dropped && !gone;
}

// Collects the whole body in memory. When it is dropped, by the rule or by the client, the request
// is recorded with status 0 and its connection broken. The client then sees the connection fail
// instead of getting an answer.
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

void DriveEmulator::Private::setBandwidth(double mbps) {
    // A negative rate clamps to 0, which means no cap.
    bandwidthMbps = std::max(mbps, 0.0);
    // What a server has acknowledged counts as arrived at the sender. A receive buffer that grew while the throttled
    // reader slept would acknowledge megabytes the link has not carried yet; the window is fixed before the
    // handshake (accepted connections take it from the listener), since a window once offered does not shrink.
    const int fd = listenSocket.load();
    // Until the listener exists the rate is only stored; the socket-options hook in install()
    // applies it once the socket is created.
    if (fd < 0)
        return;
    // 64 KiB with a cap and 4 MiB without. Accepted connections inherit it from the listener,
    // which is why it is set on the listening socket.
    const int window = mbps > 0 ? 64 * 1024 : 4 * 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    // Segments the size of a real link's, acknowledged as they arrive, instead of loopback's 64 KiB ones.
    const int segment = mbps > 0 ? 1460 : 0;
    setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
}

void DriveEmulator::Private::install() {
    // Keeps the listening socket so setBandwidth can reach it later, and applies a cap that came
    // from Options before any connection is accepted.
    server.set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        listenSocket = int(sock);
        if (bandwidthMbps.load() > 0)
            setBandwidth(bandwidthMbps.load());
    });
    // An answer goes out as its header and its body in two writes: with Nagle's rule the body would wait for the
    // client's delayed acknowledgement of the header, 40 ms per answer on loopback.
    server.set_tcp_nodelay(true);
    // Lets a client send many requests over one kept-alive connection, as an upload loop does.
    server.set_keep_alive_max_count(1000);
    server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // The delay comes after the handler has run but before the answer goes out; admin routes
        // are exempt.
        if (const int delay = latencyMs.load(); delay > 0 && req.path.rfind("/_emulator", 0) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        record(req, res.status);
    });
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        // A worker thread serves its connections' requests one after another, so per-request state
        // is cleared here. Unhandled lets routing continue.
        t_bodySize = 0;
        t_recorded = false;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The order is: read the body, which can be dropped; then the injected failure, skipped for
    // admin paths; then the handler; then the lost-answer rule. That last rule acts after the
    // handler has changed state, so the client misses the answer to a request that did take
    // effect.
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
                if (takeLostAnswer(req)) {
                    record(req, 0);
                    breakConnectionOf(req);
                }
            };
    };
    // With no body to read, a matching drop rule cuts the connection before any failure rule or
    // handler runs.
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
    server.Get("/drive/v3/about", withoutBody([this](const auto& req, auto& res) { handleAbout(req, res); }));
    server.Get("/drive/v3/files", withoutBody([this](const auto& req, auto& res) { handleList(req, res); }));
    server.Post("/drive/v3/files",
                withBody([this](const auto& req, auto& res, const auto& body) { handleCreate(req, res, body); }));
    // The capture group holds the file id that the handler reads.
    server.Get(R"(/drive/v3/files/([^/]+))", withoutBody([this](const auto& req, auto& res) { handleGet(req, res); }));
    server.Patch(R"(/drive/v3/files/([^/]+))",
                 withBody([this](const auto& req, auto& res, const auto& body) { handlePatch(req, res, body); }));
    // A session URI takes chunks by PUT or POST; without upload_id a POST starts a session or carries a multipart
    // upload.
    const auto start =
        withBody([this](const auto& req, auto& res, const auto& body) { handleStartSession(req, res, body); });
    // This route receives the raw content reader, so chunk uploads carrying upload_id are passed
    // to handlePut to stream, while other POSTs go through withBody and are buffered.
    server.Post("/upload/drive/v3/files", [this, start](const httplib::Request& req, httplib::Response& res,
                                                        const httplib::ContentReader& reader) {
        if (req.has_param("upload_id"))
            handlePut(req, res, reader);
        else
            start(req, res, reader);
    });
    server.Get("/_emulator/(state|client)",
               withoutBody([this](const auto& req, auto& res) { handleAdmin(req, res, std::string()); }));
    server.Post("/_emulator/[a-z-]+",
                withBody([this](const auto& req, auto& res, const auto& body) { handleAdmin(req, res, body); }));
    // A chunk sent by PUT takes the same streaming path as a POST that carries upload_id.
    server.Put("/upload/drive/v3/files", [this](const httplib::Request& req, httplib::Response& res,
                                                const httplib::ContentReader& reader) { handlePut(req, res, reader); });
}

// ---------------------------------------------------------------------------------------------------------------
// Public face

QByteArray DriveEmulator::RecordedRequest::header(const QByteArray& name) const {
    // Header names are compared case-insensitively, as HTTP defines; the first match wins, and an
    // empty value means the header is absent.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString DriveEmulator::RecordedRequest::queryItem(const QString& name) const {
    const QUrlQuery items(query);
    // FullyDecoded turns percent-escapes back into characters, for example %2F into /.
    return items.queryItemValue(name, QUrl::FullyDecoded);
}

bool DriveEmulator::File::isFolder() const {
    return mimeType == QLatin1String(folderMimeType);
}

DriveEmulator::DriveEmulator() : DriveEmulator(Options()) {}

// Values from Options are copied into Private fields that setters change later. The configured
// client, or the default one, is registered before the routes are installed.
DriveEmulator::DriveEmulator(Options options) : d(std::make_unique<Private>()) {
    d->owner = this;
    d->options = std::move(options);
    d->latencyMs = d->options.latencyMs;
    d->bandwidthMbps = d->options.bandwidthMbps;
    d->authorizationAccount = defaultAccount();
    d->refreshTokenLifetime = d->options.refreshTokenLifetime;
    d->sessionLifetime = d->options.sessionLifetime;
    d->driveFileVisibility = d->options.driveFileVisibility;
    addClient(d->options.clientId.isEmpty() ? defaultClientId() : d->options.clientId,
              d->options.clientSecret.isEmpty() ? defaultClientSecret() : d->options.clientSecret);
    d->install();
}

DriveEmulator::~DriveEmulator() {
    stop();
}

bool DriveEmulator::start() {
    // A running emulator is left as it is, so calling start() twice is harmless.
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
    // The listener runs on its own thread; each connection is then served by httplib's worker
    // threads.
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // stop() only reaches a server that runs, so wait for it.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void DriveEmulator::stop() {
    if (d->thread.joinable()) {
        // Stops accepting first, then shuts down every socket connectionsOn finds on this port so
        // that no connection keeps a worker busy, and only then joins.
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
QString DriveEmulator::defaultAccount() {
    return QStringLiteral("a");
}
// For example, account "b" gives otherRootPrefix followed by "62", the hex of its UTF-8 bytes; an
// empty id or the default account maps to the main root.
QString DriveEmulator::rootFolderIdOf(const QString& account) {
    // Readable back into the account, so a seeded file's parent tells whose Drive it goes into.
    if (account.isEmpty() || account == defaultAccount())
        return rootFolderId();
    return QLatin1String(otherRootPrefix) + QString::fromLatin1(account.toUtf8().toHex());
}

void DriveEmulator::addClient(const QString& clientId, const QString& clientSecret) {
    std::lock_guard lock(d->mutex);
    // A second call with the same client id replaces that client's secret.
    d->clients[clientId] = clientSecret;
}

DriveEmulator::Tokens DriveEmulator::mintTokens(const QString& account) {
    std::lock_guard lock(d->mutex);
    return d->issueTokens(d->options.clientId.isEmpty() ? defaultClientId() : d->options.clientId,
                          account.isEmpty() ? defaultAccount() : account, true);
}

void DriveEmulator::setAuthorizationAccount(const QString& account) {
    std::lock_guard lock(d->mutex);
    d->authorizationAccount = account.isEmpty() ? defaultAccount() : account;
}

void DriveEmulator::revokeTokens(const QString& account) {
    std::lock_guard lock(d->mutex);
    // An empty account revokes for everyone. Refresh tokens are removed, while access tokens stay
    // in the map but are set to expire at 0, so they fail as expired.
    std::erase_if(d->refreshTokens,
                  [&](const auto& entry) { return account.isEmpty() || entry.second.account == account; });
    for (auto& [token, state] : d->accessTokens) {
        if (account.isEmpty() || state.account == account)
            state.expiresAtMs = 0;
    }
}

void DriveEmulator::setRefreshTokenLifetime(qint64 seconds) {
    std::lock_guard lock(d->mutex);
    // Negative lifetimes clamp to 0.
    d->refreshTokenLifetime = std::max<qint64>(seconds, 0);
}

DriveEmulator::Account DriveEmulator::account(const QString& id) const {
    std::lock_guard lock(d->mutex);
    return d->accountLocked(id.isEmpty() ? defaultAccount() : id);
}

QList<DriveEmulator::Account> DriveEmulator::accounts() const {
    std::lock_guard lock(d->mutex);
    // Called only for its effect on the account map, so the default account appears in the list
    // even before anything has used it.
    d->accountLocked(defaultAccount());
    QList<Account> result;
    for (const auto& [id, account] : d->accounts)
        result.append(account);
    return result;
}

void DriveEmulator::setStorageQuota(const QString& account, qint64 limit, qint64 usageElsewhere) {
    std::lock_guard lock(d->mutex);
    Account& target = d->accountLocked(account.isEmpty() ? defaultAccount() : account);
    // Any negative limit becomes -1; usage outside the files here cannot go below 0.
    target.storageLimit = limit < 0 ? -1 : limit;
    target.usageElsewhere = std::max<qint64>(usageElsewhere, 0);
}

qint64 DriveEmulator::usageInDrive(const QString& account) const {
    std::lock_guard lock(d->mutex);
    return d->usageInDriveLocked(account.isEmpty() ? defaultAccount() : account);
}

// Atomic fields, so these setters take no lock.
void DriveEmulator::setSessionLifetime(qint64 seconds) {
    d->sessionLifetime = std::max<qint64>(seconds, 0);
}

void DriveEmulator::advanceClock(qint64 seconds) {
    // The clock only moves forward; clockMs() adds this offset to real time.
    d->clockOffsetMs += std::max<qint64>(seconds, 0) * 1000;
}

qint64 DriveEmulator::Private::clockMs() const {
    return nowMs() + clockOffsetMs.load();
}

void DriveEmulator::setDriveFileVisibility(bool enforced) {
    std::lock_guard lock(d->mutex);
    d->driveFileVisibility = enforced;
}

void DriveEmulator::markOpenedWithApp(const QString& id) {
    std::lock_guard lock(d->mutex);
    if (File* file = d->findLocked(id))
        file->openedWithApp = true;
}

bool DriveEmulator::trashFile(const QString& id, bool trashed) {
    std::lock_guard lock(d->mutex);
    // Covers the item and everything below it; an unknown id gives an empty list, and false is
    // returned.
    const QStringList ids = d->withDescendantsLocked(id);
    for (const QString& each : ids)
        d->findLocked(each)->trashed = trashed;
    return !ids.isEmpty();
}

bool DriveEmulator::deleteFile(const QString& id) {
    std::lock_guard lock(d->mutex);
    const QStringList ids = d->withDescendantsLocked(id);
    if (ids.isEmpty())
        return false;
    const QSet<QString> gone(ids.begin(), ids.end());
    // Removing entries shifts the positions of later files, so the id-to-position index is rebuilt
    // from scratch. Content saved under dataDir is deleted as well.
    d->fileList.removeIf([&](const File& file) { return gone.contains(file.id); });
    d->fileIndex.clear();
    for (qsizetype i = 0; i < d->fileList.size(); ++i)
        d->fileIndex[d->fileList.at(i).id] = i;
    if (!d->options.dataDir.isEmpty()) {
        for (const QString& each : ids)
            QFile::remove(d->options.dataDir + QStringLiteral("/files/") + each);
    }
    return true;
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
                             const QByteArray& body, const Headers& headers, const QString& reason) {
    // A count of zero or less adds no rule. Each rule is kept with its count for injectedFailure
    // to consult.
    if (count <= 0)
        return;
    std::lock_guard lock(d->mutex);
    d->failRules.append(FailRule{count, method, wildcard(pathPattern), status, body, headers, reason});
}

void DriveEmulator::dropConnectionDuringNextBody(const QString& method, const QString& pathPattern, qint64 afterBytes,
                                                 int count) {
    std::lock_guard lock(d->mutex);
    // Only one drop rule exists at a time; a new call replaces it, and a count of zero or less
    // clears it.
    if (count <= 0)
        d->dropRule.reset();
    else
        d->dropRule = DropRule{count, method, wildcard(pathPattern), std::max<qint64>(afterBytes, 0)};
}

void DriveEmulator::loseNextAnswer(const QString& method, const QString& pathPattern, int count) {
    std::lock_guard lock(d->mutex);
    if (count <= 0)
        d->loseRule.reset();
    else
        d->loseRule = DropRule{count, method, wildcard(pathPattern), 0};
}

void DriveEmulator::keepOnlyBytesOfNextChunk(qint64 bytes) {
    std::lock_guard lock(d->mutex);
    d->keepOnly = std::max<qint64>(bytes, 0);
}

void DriveEmulator::forgetSession(const QString& sessionUri) {
    // A session is found by the upload_id in its URI; a URI without one gives an empty id.
    const QString id = QUrlQuery(QUrl(sessionUri)).queryItemValue(QStringLiteral("upload_id"));
    std::lock_guard lock(d->mutex);
    d->dropSessionLocked(id);
}

void DriveEmulator::forgetAllSessions() {
    std::lock_guard lock(d->mutex);
    // Always drops the first session, so the loop relies on dropSessionLocked removing that entry.
    while (!d->sessions.empty())
        d->dropSessionLocked(d->sessions.begin()->first);
}

void DriveEmulator::setLatencyMs(int latencyMs) {
    d->latencyMs = std::max(latencyMs, 0);
}
void DriveEmulator::setBandwidthMbps(double mbps) {
    d->setBandwidth(mbps);
}

QList<DriveEmulator::RecordedRequest> DriveEmulator::requests() const {
    std::lock_guard lock(d->mutex);
    // Returns a copy taken under the lock, so the caller gets a consistent snapshot while handlers
    // keep appending.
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
    // Filters a snapshot from files(), so the lock is not held while looping.
    for (const File& file : files()) {
        if (file.isFolder())
            result.append(file);
    }
    return result;
}

std::optional<DriveEmulator::File> DriveEmulator::file(const QString& id) const {
    std::lock_guard lock(d->mutex);
    const auto it = d->fileIndex.find(id);
    // The index maps an id to its position in fileList; the file is returned by copy.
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
    // An empty parent means the main root; the owning account follows from the parent.
    folder.parents = {parentId.isEmpty() ? rootFolderId() : d->resolveParent(parentId)};
    folder.madeInWebPage = true;
    std::lock_guard lock(d->mutex);
    folder.account = d->accountOfParent(folder.parents.first());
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
    file.madeInWebPage = true;
    std::lock_guard lock(d->mutex);
    file.account = d->accountOfParent(file.parents.first());
    file.id = d->insertFile(file);
    // Only this variant stores real content; the size-only addFile below stores none.
    d->keepContentLocked(file.id, content);
    return file.id;
}

QString DriveEmulator::addFile(const QString& name, const QString& parentId, qint64 size, const QString& mimeType) {
    File file;
    file.name = name;
    file.mimeType = mimeType;
    file.parents = {parentId.isEmpty() ? rootFolderId() : d->resolveParent(parentId)};
    file.size = size;
    Md5 md5;
    // Hashes `size` zero bytes in slices of at most 1 MiB. For example, 3 MiB takes three passes,
    // and size 0 gives the MD5 of empty input.
    const QByteArray zeros(int(std::min<qint64>(size, 1 << 20)), '\0');
    for (qint64 left = size; left > 0; left -= zeros.size())
        md5.add(zeros.constData(), size_t(std::min<qint64>(left, zeros.size())));
    file.md5 = md5.hex();
    file.madeInWebPage = true;
    std::lock_guard lock(d->mutex);
    file.account = d->accountOfParent(file.parents.first());
    return d->insertFile(file);
}

QByteArray DriveEmulator::stateJson() const {
    return QJsonDocument(d->state()).toJson(QJsonDocument::Compact);
}

QString DriveEmulator::alterContent(const QString& id, const QString& name) {
    std::lock_guard lock(d->mutex);
    // A non-empty id selects by id. With an empty id, the name selects the first file of that name
    // that is neither trashed nor a folder.
    File* file = id.isEmpty() ? nullptr : d->findLocked(id);
    if (!file && id.isEmpty() && !name.isEmpty()) {
        const auto it = std::find_if(d->fileList.begin(), d->fileList.end(), [&](const File& candidate) {
            return candidate.name == name && !candidate.trashed && !candidate.isFolder();
        });
        file = it == d->fileList.end() ? nullptr : &*it;
    }
    // Folders, empty files and unknown files give an empty id back.
    if (!file || file->isFolder() || file->size <= 0)
        return {};
    // For example, a file of size 10 has byte 5 inverted.
    const qint64 middle = file->size / 2;
    QFile stored(d->options.dataDir.isEmpty() ? QString() : d->options.dataDir + QStringLiteral("/files/") + file->id);
    // Content on disk is altered only when it is present at full size; otherwise just the recorded
    // MD5 is changed.
    if (stored.open(QIODevice::ReadWrite) && stored.size() == file->size) {
        QByteArray content = stored.readAll();
        content[middle] = char(content.at(middle) ^ 0xff);
        stored.seek(0);
        stored.write(content);
        file->md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    } else {
        // Only size and MD5 are kept: another MD5 is what a flipped byte would give.
        file->md5 =
            QString::fromLatin1(QCryptographicHash::hash(file->md5.toLatin1(), QCryptographicHash::Md5).toHex());
    }
    return file->id;
}

void DriveEmulator::setAppProperty(const QString& id, const QString& key, const QString& value) {
    std::lock_guard lock(d->mutex);
    // Unknown ids are ignored; an existing key is overwritten.
    if (File* file = d->findLocked(id))
        file->appProperties.insert(key, value);
}
