#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
const QByteArray reopenRequest = QByteArrayLiteral("reopen\n");
constexpr int connectTimeoutMs = 1000;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath)) {}

QString SingleInstance::defaultSocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/tidemark.instance");
}

bool SingleInstance::claim() {
    QLocalSocket other;
    other.connectToServer(m_socketPath);
    if (other.waitForConnected(connectTimeoutMs)) {
        other.write(reopenRequest);
        other.waitForBytesWritten(connectTimeoutMs);
        other.disconnectFromServer();
        return false;
    }
    // Nobody answers: whatever lies at the path is left over from a crashed instance.
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_socketPath))
        return true; // cannot listen: still run, a later launch simply starts a second instance
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
    return true;
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        // Only the one known request is honoured; anything else is ignored.
        if (socket->readLine(64) == reopenRequest)
            emit reopenRequested();
    }
    if (socket->bytesAvailable() > 64)
        socket->abort();
}
