/*
 * Runs a small HTTP server for the browser's redirect. acceptConnections registers each socket
 * with an empty buffer and a timeout, readFrom collects bytes up to the first line,
 * handleRequestLine checks path and state, and answer sends a page and detaches the socket.
 * m_buffers and m_acceptOrder hold the same open sockets and are kept in step at every removal.
 * finish acts at most once: it closes the server and every waiting socket, stores the code or
 * nothing, and wakes waitForCode through a queued signal; after it, listen() refuses.
 */
#include "account/OAuthCallbackListener.h"

#include "account/AuthError.h"

#include <QCoro/QCoroSignal>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Compared with the request target once its query is cut off, so "/oauth/callback/" or another
// letter case does not match.
const QByteArray callbackPath = QByteArrayLiteral("/oauth/callback");

// Builds a complete HTTP/1.1 response with a one-paragraph HTML body; the status goes in as given,
// e.g. "400 Bad Request". The text is inserted as is, and every caller passes fixed wording.
QByteArray shortPage(const char* status, const QString& text) {
    return QByteArray("HTTP/1.1 ") + status +
           "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n<html><body><p>" + text.toUtf8() +
           "</p></body></html>";
}

} // namespace

OAuthCallbackListener::OAuthCallbackListener(QString expectedState, bool english, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_expectedState(std::move(expectedState)), m_english(english) {
    // The server's queue is capped at the same count as the open connections that
    // acceptConnections keeps.
    m_server->setMaxPendingConnections(maxOpenConnections);
    connect(m_server, &QTcpServer::newConnection, this, &OAuthCallbackListener::acceptConnections);
}

OAuthCallbackListener::~OAuthCallbackListener() = default;

bool OAuthCallbackListener::listen(const QHostAddress& address, quint16 port) {
    // Refuses after finish, so a completed or cancelled listener cannot take a port again.
    return !m_finished && m_server->listen(address, port);
}

quint16 OAuthCallbackListener::serverPort() const {
    return m_server->serverPort();
}

bool OAuthCallbackListener::isListening() const {
    return m_server->isListening();
}

// Both placeholders are filled in one arg call, so a "%" inside the title cannot be read as a
// placeholder for the text.
QByteArray OAuthCallbackListener::successPage(bool english) {
    const QString title =
        english ? QStringLiteral("🎉 Tidemark is connected to Google Drive") : QStringLiteral("🎉 Tidemark 授权成功！");
    const QString text = english ? QStringLiteral("You can close this browser tab and go back to Tidemark.")
                                 : QStringLiteral("已安全绑定 Google Drive，您可以关闭此浏览器标签页。");
    return QStringLiteral("HTTP/1.1 200 OK\r\n"
                          "Content-Type: text/html; charset=utf-8\r\n"
                          "Connection: close\r\n"
                          "\r\n"
                          "<html>\n"
                          "<body style=\"font-family: -apple-system, sans-serif; display:flex; justify-content:center; "
                          "align-items:center; height:100vh; background:#f5f5f7;\">\n"
                          "    <div style=\"background:white; padding:36px; border-radius:16px; box-shadow:0 8px 24px "
                          "rgba(0,0,0,0.08); text-align:center;\">\n"
                          "        <h2 style=\"color:#1d1d1f; margin-bottom:8px;\">%1</h2>\n"
                          "        <p style=\"color:#86868b; margin:0;\">%2</p>\n"
                          "    </div>\n"
                          "</body>\n"
                          "</html>")
        .arg(title, text)
        .toUtf8();
}

void OAuthCallbackListener::acceptConnections() {
    // Takes every queued socket in one pass.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // After finish, late connections are refused outright.
        if (m_finished) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Full of connections that sent nothing yet (a browser's spares, or someone holding the port busy): the
        // oldest makes room, so the browser's redirect, which sends its request at once, always gets in.
        if (m_buffers.size() >= maxOpenConnections && !m_acceptOrder.isEmpty()) {
            // For example, with 16 connections open and still silent, the 17th arrival closes the
            // first one accepted.
            QTcpSocket* oldest = m_acceptOrder.takeFirst();
            m_buffers.remove(oldest);
            // Disconnected first, so aborting it cannot call back into this listener's handlers.
            disconnect(oldest, nullptr, this, nullptr);
            oldest->abort();
            oldest->deleteLater();
        }
        m_buffers.insert(socket, {});
        m_acceptOrder.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // An empty or half-sent request (a browser's speculative connection) is not an answer; keep waiting.
            m_buffers.remove(socket);
            m_acceptOrder.removeOne(socket);
            socket->deleteLater();
        });
        // A connection that never completes its request line must not hold a slot forever.
        QTimer::singleShot(connectionTimeoutMs, socket, [this, socket] {
            if (m_buffers.remove(socket) > 0) {
                m_acceptOrder.removeOne(socket);
                socket->abort();
                socket->deleteLater();
            }
        });
        // Bytes may have arrived before the readyRead connection existed; they are read now rather
        // than left waiting for another signal.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void OAuthCallbackListener::readFrom(QTcpSocket* socket) {
    // A socket missing from m_buffers was already answered or dropped, so a late readyRead is
    // ignored.
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    QByteArray& buffer = it.value();
    // Reads up to maxRequestLineBytes + 1 bytes in all, so one byte past the limit proves the line
    // is too long; with 8000 bytes buffered it reads at most 193.
    buffer += socket->read(maxRequestLineBytes + 1 - buffer.size());
    const qsizetype newline = buffer.indexOf('\n');
    // Only the first line matters; headers and body are never parsed.
    if (newline >= 0) {
        QByteArray line = buffer.left(newline);
        if (line.endsWith('\r'))
            line.chop(1);
        // Every path through handleRequestLine answers, which takes the socket out of m_buffers.
        handleRequestLine(socket, line);
    } else if (buffer.size() > maxRequestLineBytes) {
        // No newline within 8193 bytes means the request line is too long.
        answer(socket, shortPage("400 Bad Request", m_english ? QStringLiteral("Tidemark: invalid request.")
                                                              : QStringLiteral("Tidemark：请求无效。")));
    }
}

void OAuthCallbackListener::answer(QTcpSocket* socket, const QByteArray& response) {
    // Once it is out of both lists and has no handlers, neither the timeout lambda nor finish
    // touches it again.
    m_buffers.remove(socket);
    m_acceptOrder.removeOne(socket);
    disconnect(socket, nullptr, this, nullptr);
    // The socket outlives this listener until its answer is out, so the browser always sees the page.
    socket->setParent(nullptr);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(connectionTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write(response);
    socket->flush();
    socket->disconnectFromHost();
}

void OAuthCallbackListener::handleRequestLine(QTcpSocket* socket, const QByteArray& line) {
    // For example, "GET /oauth/callback?state=x&code=y HTTP/1.1" gives the path "/oauth/callback"
    // and the query "state=x&code=y".
    const QList<QByteArray> parts = line.split(' ');
    const bool wellFormed = parts.size() == 3 && parts[0] == "GET" && parts[2].startsWith("HTTP/");
    const QByteArray target = wellFormed ? parts[1] : QByteArray();
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);
    if (!wellFormed || path != callbackPath) {
        answer(socket, shortPage("400 Bad Request", QStringLiteral("请求无效。")));
        return;
    }

    const QUrlQuery query(QString::fromUtf8(question < 0 ? QByteArray() : target.mid(question + 1)));
    // A missing state and a wrong one are both refused without finishing, so a stray or forged
    // request cannot end the sign-in.
    const bool stateMatches = query.hasQueryItem(QStringLiteral("state")) &&
                              query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == m_expectedState;
    if (!stateMatches) {
        answer(socket, shortPage("400 Bad Request",
                                 m_english ? QStringLiteral("This sign-in request is invalid or has expired; go back "
                                                            "to Tidemark and sign in again.")
                                           : QStringLiteral("授权请求无效或已过期，请回到 Tidemark 重新登录。")));
        return;
    }

    // Our state but no code: the sign-in ends as cancelled.
    if (!query.hasQueryItem(QStringLiteral("code"))) {
        answer(socket,
               shortPage("200 OK", m_english ? QStringLiteral("Tidemark was not connected to Google Drive. "
                                                              "You can close this tab and try again in Tidemark.")
                                             : QStringLiteral("Tidemark 授权未完成，您可以关闭此浏览器标签页，"
                                                              "在 Tidemark 中重试。")));
        finish(std::nullopt);
        return;
    }
    // The answer goes out before finish, because finish aborts the sockets still in m_buffers and
    // this one has already left it.
    answer(socket, successPage(m_english));
    finish(query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
}

void OAuthCallbackListener::cancel() {
    finish(std::nullopt);
}

void OAuthCallbackListener::finish(std::optional<QString> code) {
    // Only the first call counts; later callbacks, cancel() calls and late codes are ignored.
    if (m_finished)
        return;
    m_finished = true;
    m_code = std::move(code);
    m_server->close();
    // The waiting sockets are copied out and both lists cleared before the aborts, so nothing
    // refers to them afterwards.
    const QList<QTcpSocket*> open = m_buffers.keys();
    m_buffers.clear();
    m_acceptOrder.clear();
    for (QTcpSocket* socket : open) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    // Queued, so the waiting task never resumes inside one of this object's own signal handlers.
    QMetaObject::invokeMethod(this, &OAuthCallbackListener::finished, Qt::QueuedConnection);
}

QCoro::Task<QString> OAuthCallbackListener::waitForCode() {
    // When finish already ran, its signal was either emitted or is still queued; in both cases the
    // stored result is read without waiting.
    if (!m_finished)
        co_await qCoro(this, &OAuthCallbackListener::finished);
    // No code means cancel() was called or the callback carried no code.
    if (!m_code)
        throw AuthError(AuthError::Kind::userCancelled);
    co_return *m_code;
}
