#include "drive/ChunkSender.h"

#include "common/NetworkError.h"
#include "platform/SocketBacklog.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QMutex>
#include <QNetworkProxy>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Answers to a chunk are a few hundred bytes; anything this large is not Drive talking.
constexpr qsizetype maxAnswerBytes = 4 * 1024 * 1024;
constexpr long uploadBufferBytes = 1024 * 1024;

// The proxy Qt would use for this URL, so that chunks take the same way as every other request of the app
// (libcurl would otherwise follow the *_proxy environment variables on its own).
struct ProxyChoice {
    QByteArray url; // empty: straight to the server
    QByteArray user;
    QByteArray password;
};

ProxyChoice proxyFor(const QUrl& target) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(target));
    QNetworkProxy proxy = proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    if (proxy.type() == QNetworkProxy::DefaultProxy)
        proxy = QNetworkProxy::applicationProxy();
    QByteArray scheme;
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        scheme = "http";
        break;
    case QNetworkProxy::Socks5Proxy:
        scheme = "socks5h";
        break;
    default:
        return {};
    }
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(proxy.hostName());
    url.setPort(proxy.port());
    return {url.toEncoded(), proxy.user().toUtf8(), proxy.password().toUtf8()};
}

struct Outcome {
    DriveResponse response;
    CURLcode code = CURLE_OK;
    QString text;
};

// A transfer handle with the multi handle that drives it; the multi handle holds the open connection between
// transfers.
struct Transfer {
    // The connections' sockets, known from their creation to their closing: what they still hold unacknowledged
    // is what the server has not received yet. Touched only by the thread running the transfer (or closing it).
    struct Sockets {
        std::vector<curl_socket_t> open;
    };

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::shared_ptr<Sockets> sockets;

    explicit operator bool() const { return easy && multi && sockets; }
    void close() {
        // The connections close here, through the callback that forgets their sockets.
        if (multi)
            curl_multi_cleanup(multi);
        if (easy)
            curl_easy_cleanup(easy);
        *this = Transfer();
    }
};

// How often a transfer looks up what the server acknowledged (and whether it is to stop) while it waits for the
// socket: the sender's own wake-ups come seldom on a slow link, once its send buffer is full. Often enough that the
// arrival of a file's last bytes is seen at once (the next file starts then).
constexpr int sampleIntervalMs = 5;

struct Body {
    const char* data;
    size_t size;
    size_t position = 0;
    StreamedBody* stream = nullptr; // instead of data
};

struct Progress {
    const std::atomic<bool>* shuttingDown;
    StreamedBody* stream;
};

struct Answer {
    DriveResponse response;
    bool tooLarge = false;
};

size_t readBody(char* buffer, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t take = std::min(size * count, body->size - body->position);
    if (body->stream) {
        const qint64 got = take > 0 ? body->stream->read(buffer, qint64(take)) : 0;
        if (got < 0)
            return CURL_READFUNC_ABORT;
        body->position += size_t(got);
        return size_t(got);
    }
    std::memcpy(buffer, body->data + body->position, take);
    body->position += take;
    return take;
}

// libcurl rewinds when it must send the body again (a kept connection found dead before the answer).
int seekBody(void* user, curl_off_t offset, int origin) {
    auto* body = static_cast<Body*>(user);
    if (origin != SEEK_SET || offset < 0 || size_t(offset) > body->size)
        return CURL_SEEKFUNC_CANTSEEK;
    // A streamed body goes one way: the request fails and the caller asks the server what it kept.
    if (body->stream && size_t(offset) != body->position)
        return CURL_SEEKFUNC_CANTSEEK;
    body->position = size_t(offset);
    return CURL_SEEKFUNC_OK;
}

// Every new connection: its socket is watched, and closing it drops what it has not sent.
int watchAndDropUnsentOnClose(void* user, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) {
        static_cast<Transfer::Sockets*>(user)->open.push_back(socket);
        linger abortive{};
        abortive.l_onoff = 1;
        abortive.l_linger = 0;
        setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
    }
    return CURL_SOCKOPT_OK;
}

int forgetAndClose(void* user, curl_socket_t socket) {
    std::vector<curl_socket_t>& open = static_cast<Transfer::Sockets*>(user)->open;
    open.erase(std::remove(open.begin(), open.end(), socket), open.end());
    SocketBacklog::close(qintptr(socket));
    return 0;
}

size_t collectHeader(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<Answer*>(user);
    const size_t length = size * count;
    const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
    // Each status line starts a new answer: only the last one (after any 100 Continue) counts.
    if (line.startsWith("HTTP/")) {
        answer->response.headers.clear();
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        answer->response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return length;
}

size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<Answer*>(user);
    const size_t length = size * count;
    if (answer->response.body.size() + qsizetype(length) > maxAnswerBytes) {
        answer->tooLarge = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    answer->response.body.append(data, qsizetype(length));
    return length;
}

QNetworkReply::NetworkError qtCode(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return QNetworkReply::ConnectionRefusedError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QNetworkReply::ProxyNotFoundError;
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return QNetworkReply::RemoteHostClosedError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return QNetworkReply::SslHandshakeFailedError;
    case CURLE_ABORTED_BY_CALLBACK:
        return QNetworkReply::OperationCanceledError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QNetworkReply::ProtocolUnknownError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_WRITE_ERROR:
        return QNetworkReply::ProtocolFailure;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

struct ChunkSender::Shared {
    QThreadPool pool;
    std::atomic<bool> aborting{false};
    QMutex idleLock;
    // Handles between transfers; each keeps its connection open for the next chunk.
    std::vector<Transfer> idle;

    Transfer take() {
        {
            QMutexLocker lock(&idleLock);
            if (!idle.empty()) {
                Transfer transfer = idle.back();
                idle.pop_back();
                return transfer;
            }
        }
        Transfer transfer{curl_easy_init(), curl_multi_init(), std::make_shared<Transfer::Sockets>()};
        if (!transfer)
            transfer.close();
        return transfer;
    }

    void give(Transfer transfer) {
        QMutexLocker lock(&idleLock);
        idle.push_back(transfer);
    }

    ~Shared() {
        for (Transfer& transfer : idle)
            transfer.close();
    }

    // Runs the transfer to its end on this thread. A streamed body's `sent` follows what the server acknowledged
    // every sampleIntervalMs, whatever the sender is waiting for.
    static CURLcode run(const Transfer& transfer, StreamedBody* stream) {
        CURL* handle = transfer.easy;
        if (curl_multi_add_handle(transfer.multi, handle) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(transfer.multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (stream)
                sample(transfer, stream);
            if (running == 0) {
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(transfer.multi, &left))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                        result = message->data.result;
                break;
            }
            if (curl_multi_poll(transfer.multi, nullptr, 0, sampleIntervalMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        curl_multi_remove_handle(transfer.multi, handle);
        return result;
    }

    // What reached the server, not what waits in the socket's send queue.
    static void sample(const Transfer& transfer, StreamedBody* stream) {
        curl_off_t uploaded = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        // Idle connections hold nothing unacknowledged: the sum is the busy one's.
        qint64 queued = 0;
        for (const curl_socket_t socket : transfer.sockets->open)
            queued += SocketBacklog::unacknowledgedBytes(qintptr(socket));
        stream->sent = std::max<qint64>(qint64(uploaded) - queued, 0);
    }

    // Runs on the pool.
    Outcome perform(const QByteArray& url, const ProxyChoice& proxy, const Headers& headers, const QByteArray& payload,
                    int stallTimeoutMs) {
        Body body{payload.constData(), size_t(payload.size())};
        return perform(url, proxy, headers, body, stallTimeoutMs, 0);
    }

    Outcome perform(const QByteArray& url, const ProxyChoice& proxy, const Headers& headers, Body& body,
                    int stallTimeoutMs, qint64 maxBytesPerSecond) {
        Outcome outcome;
        Transfer transfer = take();
        CURL* handle = transfer.easy;
        if (!transfer) {
            outcome.code = CURLE_OUT_OF_MEMORY;
            outcome.text = QString::fromLatin1(curl_easy_strerror(outcome.code));
            return outcome;
        }
        // A reset keeps the handle's open connection; every option is set again below.
        curl_easy_reset(handle);

        Answer answer;
        char errorText[CURL_ERROR_SIZE] = {};
        curl_slist* list = nullptr;
        for (const auto& [name, value] : headers)
            list = curl_slist_append(list, QByteArray(name + ": " + value).constData());
        // No "Expect: 100-continue" round trip before each chunk.
        list = curl_slist_append(list, "Expect:");

        curl_easy_setopt(handle, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
#else
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        // An empty proxy means none, whatever the environment says.
        curl_easy_setopt(handle, CURLOPT_PROXY, proxy.url.constData());
        if (!proxy.user.isEmpty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, proxy.user.constData());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, proxy.password.constData());
        }
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // Closing a connection drops what still waits in its send buffer (megabytes on a fast link): a stopped
        // upload stops on the wire at once instead of draining that much more to the server.
        curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, &watchAndDropUnsentOnClose);
        curl_easy_setopt(handle, CURLOPT_SOCKOPTDATA, transfer.sockets.get());
        curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &forgetAndClose);
        curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, transfer.sockets.get());
        // Fewer, larger writes to the socket than the 64 KiB default: measurably faster on a fast link.
        // Under a speed limit smaller writes keep the rate even over a fraction of a second.
        const long bufferBytes = maxBytesPerSecond > 0
                                     ? long(std::clamp<qint64>(maxBytesPerSecond / 32, 16 * 1024, uploadBufferBytes))
                                     : uploadBufferBytes;
        curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE, bufferBytes);
        if (maxBytesPerSecond > 0)
            curl_easy_setopt(handle, CURLOPT_MAX_SEND_SPEED_LARGE, curl_off_t(maxBytesPerSecond));
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size));
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readBody);
        curl_easy_setopt(handle, CURLOPT_READDATA, &body);
        curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, &seekBody);
        curl_easy_setopt(handle, CURLOPT_SEEKDATA, &body);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &collectHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &answer);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collectBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(stallTimeoutMs));
        // Like Qt's transfer time-out: a link that moves nothing for that long is given up.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(std::max(1, stallTimeoutMs / 1000)));
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        Progress progress{&aborting, body.stream};
        curl_easy_setopt(
            handle, CURLOPT_XFERINFOFUNCTION, +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                const auto* progress = static_cast<Progress*>(user);
                if (progress->stream && progress->stream->abort)
                    return 1;
                return progress->shuttingDown->load() ? 1 : 0;
            });
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &progress);

        outcome.code = run(transfer, body.stream);
        curl_slist_free_all(list);
        if (outcome.code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            outcome.response = std::move(answer.response);
            outcome.response.statusCode = int(status);
        } else {
            outcome.text = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(outcome.code));
            if (answer.tooLarge)
                outcome.text = QStringLiteral("The server's answer is larger than %1 bytes").arg(maxAnswerBytes);
        }
        // A broken or aborted transfer leaves its connection mid-body: closed now, so the server sees the end at
        // once instead of waiting for the rest until its time-out.
        if (outcome.code == CURLE_OK)
            give(transfer);
        else
            transfer.close();
        return outcome;
    }
};

ChunkSender* ChunkSender::shared() {
    static QPointer<ChunkSender> instance;
    if (!instance)
        instance = new ChunkSender(QCoreApplication::instance());
    return instance;
}

ChunkSender::ChunkSender(QObject* parent) : QObject(parent), m_shared(std::make_unique<Shared>()) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Each upload sends one chunk at a time; a few threads cover several uploads at once.
    m_shared->pool.setMaxThreadCount(4);
}

ChunkSender::~ChunkSender() {
    m_shared->aborting = true;
    m_shared->pool.waitForDone();
}

namespace {

DriveResponse answerOf(Outcome outcome, const ProxyChoice& proxy) {
    if (outcome.code == CURLE_COULDNT_CONNECT && !proxy.url.isEmpty())
        throw NetworkError(QNetworkReply::ProxyConnectionRefusedError, outcome.text);
    if (outcome.code != CURLE_OK)
        throw NetworkError(qtCode(outcome.code), outcome.text);
    return std::move(outcome.response);
}

} // namespace

QCoro::Task<DriveResponse> ChunkSender::putStream(QUrl url, Headers headers, std::shared_ptr<StreamedBody> body,
                                                  qint64 length, int stallTimeoutMs, qint64 maxBytesPerSecond) {
    Shared* shared = m_shared.get();
    const QByteArray target = url.toEncoded();
    const ProxyChoice proxy = proxyFor(url);
    QFuture<Outcome> sent = QtConcurrent::run(
        &shared->pool, [shared, target, proxy, headers, body, length, stallTimeoutMs, maxBytesPerSecond]() mutable {
            Body source{nullptr, size_t(length), 0, body.get()};
            return shared->perform(target, proxy, headers, source, stallTimeoutMs, maxBytesPerSecond);
        });
    Outcome outcome = co_await sent;
    co_return answerOf(std::move(outcome), proxy);
}

QCoro::Task<DriveResponse> ChunkSender::put(QUrl url, Headers headers, QByteArray body, int stallTimeoutMs) {
    // The destructor waits for the pool, so the job may use the state without owning it.
    Shared* shared = m_shared.get();
    const QByteArray target = url.toEncoded();
    const ProxyChoice proxy = proxyFor(url);
    QFuture<Outcome> sent = QtConcurrent::run(
        &shared->pool, [shared, target, proxy, headers, body = std::move(body), stallTimeoutMs]() mutable {
            // Dropped here, before the result is reported: the caller may reuse the buffer as soon as it resumes.
            const QByteArray payload = std::exchange(body, QByteArray());
            return shared->perform(target, proxy, headers, payload, stallTimeoutMs);
        });
    Outcome outcome = co_await sent;
    co_return answerOf(std::move(outcome), proxy);
}
